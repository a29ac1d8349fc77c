/*
 * Builds the shared setting for workspace tests. SetUp makes a temporary application folder with
 * data and system folders, blank templates and a catalogue, then opens one library with the
 * recording main frame installed. Tests open the window, plant records and document files through
 * the builders, and run commands; after each command the window's tree model is walked against the
 * library's record lists. The walk stops at nodes whose children are still deferred, so checking
 * never builds nodes a test has not reached. TearDown repeats the check on a window left open,
 * frees it, and resets the application state.
 */
#include "workspacefixture.h"

#include <QCoreApplication>
#include <QPointer>
#include <filesystem>

#include "library/docfiles.h"
#include "platform/fsops.h"
#include "sampletree.h"
#include "workspace/workspacewindow.h"

namespace fs = std::filesystem;

namespace {

// The first difference between the library tree and the records, empty when none.
std::string ModelDifference(TTxtFrm* frm) {
  const auto* tree = frm->findChild<TMyTreeView*>("MTV");
  const QAbstractItemModel* model = tree->model();
  Library* lib = frm->Lib();
  // A window without a library has nothing to compare, so it counts as a match.
  if (!lib) return "";
  // The model must hold exactly one top-level row, the library root.
  if (model->rowCount() != 1) return "the tree has " + std::to_string(model->rowCount()) + " top-level rows";
  struct Level {
    QModelIndex index;
    const tvrlist* list;
    std::string path;
  };
  const QModelIndex root = model->index(0, 0);
  if (tree->NodeOf(root)->ChildList() != &lib->Records()) return "the root is not bound to the library's records";
  // Depth-first walk with an explicit stack; each level pairs a model index with the record list
  // it should show and a readable path starting at the library name.
  std::vector<Level> levels{{root, &lib->Records(), lib->Name()}};
  while (!levels.empty()) {
    const Level level = levels.back();
    levels.pop_back();
    // A level with no list, such as a document or a folder without a child list, expects zero
    // rows.
    const int records = level.list ? level.list->Count() : 0;
    const int deferred = tree->NodeOf(level.index)->DeferredCount();
    if (deferred > 0) {
      // Children not made yet: asking the model for them would make them.
      if (deferred != records)
        return level.path + ": " + std::to_string(deferred) + " deferred children for " + std::to_string(records) +
               " records";
      continue;
    }
    if (model->rowCount(level.index) != records)
      return level.path + ": " + std::to_string(model->rowCount(level.index)) + " rows for " + std::to_string(records) +
             " records";
    // Children are gathered until the whole level passes, so every row of a level is checked
    // before any row below it.
    std::vector<Level> below;
    for (int row = 0; row < records; ++row) {
      const QModelIndex index = model->index(row, 0, level.index);
      const TMyTreeNode* node = tree->NodeOf(index);
      const TVrOb* ob = level.list->ObAt(row);
      // A record that is not a TCodeOb expects node id 0 and no child list.
      const auto* record = dynamic_cast<const TCodeOb*>(ob);
      const std::string path = level.path + " / " + ob->Mc;
      const std::string caption = model->data(index, Qt::DisplayRole).toString().toStdString();
      if (caption != ob->Mc) return path + ": row " + std::to_string(row) + " shows \"" + caption + "\"";
      if (node->CodeOb() != ob) return path + ": its node is bound to another record";
      // Only documents carry their id into the node; a folder record with ID 7 still expects node
      // id 0.
      const int32_t id = record && record->IsDocument() ? record->ID : 0;
      if (node->Id != id) return path + ": its node has id " + std::to_string(node->Id) + ", not " + std::to_string(id);
      const tvrlist* children = record ? record->ChildList.get() : nullptr;
      if (node->ChildList() != children) return path + ": its node is bound to another child list";
      below.push_back({index, children, path});
    }
    // The tree's order: the first child is looked into first.
    levels.insert(levels.end(), below.rbegin(), below.rend());
  }
  return "";
}

}  // namespace

void ExpectModelMatchesRecords(TTxtFrm* frm) {
  // On failure the message shows the path of the first difference, e.g. "甲 / 财务: 2 rows for 3
  // records".
  EXPECT_EQ(ModelDifference(frm), "") << "the tree differs from the records";
}

void WorkspaceTest::SetUp() {
  EnsureQtApp();
  RegisterRecordClasses();
  // The temporary folder comes first because every path below is derived from tmp.
  tempDir = std::make_unique<TempDir>();
  tmp = tempDir->dir().string();
  AppState& app = App();
  app.AppDir = tmp + "/app/";
  EXPECT_TRUE(CreateFolder(app.AppDir + kDataFolder));
  EXPECT_TRUE(CreateFolder(app.AppDir + kSysFolder));
  WriteFile(app.AppDir + kSysFolder + "/Blank.doc", "blank word");
  WriteFile(app.AppDir + kSysFolder + "/Blank.xls", "blank excel");
  // The library is listed in the catalogue before it is opened; its folder is created afterwards.
  app.GcList = std::make_unique<Catalogue>(Folders(), std::make_unique<TGcList>());
  app.GcList->Add(LibName());
  app.CurLib = std::make_unique<Library>(LibName(), DataDir(), nullptr);
  EXPECT_TRUE(CreateFolder(LibDir()));
  // Status texts, hints and item states go to the fixture's recording frame, so tests can assert
  // on them.
  app.MainFrm = &mainFrame;
}

void WorkspaceTest::TearDown() {
  // The tree check runs before closing, while the window and its model still exist.
  if (frm) {
    ExpectModelMatchesRecords(frm);
    CloseWindow();
  }
  // Application state is cleared before the temporary folder is removed.
  App().Reset();
  tempDir.reset();
}

TTxtFrm* WorkspaceTest::OpenWindow() {
  frm = new TTxtFrm(App().CurLib.get());
  frm->resize(800, 600);
  return frm;
}

void WorkspaceTest::CloseWindow() {
  // The guard becomes null only if closing deleted the window.
  QPointer<TTxtFrm> guard(frm);
  frm->close();
  // Flushing DeferredDelete runs pending deleteLater calls without an event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull()) << "the window is freed once closed";
  frm = nullptr;
}

TMyTreeView* WorkspaceTest::Tree() const { return frm->findChild<TMyTreeView*>("MTV"); }

TMyTreeView* WorkspaceTest::SecondaryTree() const { return frm->findChild<TMyTreeView*>("TvMB"); }

void WorkspaceTest::SetDelOrgMode(int mode) {
  // Replaces the whole settings file, leaving only this key.
  WriteFile(SettingsFile(), "[Config]\nIsDelOrgNode=" + std::to_string(mode) + "\n");
  frm->LoadConfig();
  ASSERT_EQ(frm->DelOrgMode(), mode);
}

void WorkspaceTest::Command(const std::string& itemName) {
  // A disabled item fails the expectation, but the tree is checked either way.
  EXPECT_TRUE(frm->TriggerItem(itemName)) << itemName << " is enabled";
  ExpectModelMatchesRecords(frm);
}

std::string WorkspaceTest::AppDir() const { return App().AppDir; }

std::string WorkspaceTest::LibDir() const { return App().AppDir + kDataFolder + "/" + LibName() + "/"; }

std::string WorkspaceTest::Outside() const {
  const std::string dir = tmp + "/outside/";
  EXPECT_TRUE(CreateFolder(dir));
  return dir;
}

void WorkspaceTest::Plant(tvrlist& list, const std::string& notation) {
  // Each document the notation creates gets its file at the path the library gives it.
  PlantTree(list, notation, [](TCodeOb& doc) { WriteFile(App().CurLib->DocFile(doc), doc.Mc + " content"); });
}

// Takes the first record bearing each name, level by level; an empty path, a missing name or a
// match that is not a TCodeOb gives null.
TCodeOb* WorkspaceTest::RecordAt(const std::vector<std::string>& path) {
  TCodeOb* record = nullptr;
  const tvrlist* list = &Root();
  for (const std::string& name : path) {
    record = nullptr;
    for (int i = 0; list && i < list->Count() && !record; ++i)
      if (list->ObAt(i)->Mc == name) record = dynamic_cast<TCodeOb*>(list->ObAt(i));
    if (!record) return nullptr;
    list = record->ChildList.get();
  }
  return record;
}

TCodeOb& WorkspaceTest::AddFolder(tvrlist& list, const std::string& name) {
  auto ob = std::make_unique<TCodeOb>();
  ob->Mc = name;
  ob->NodeStyle = DtFolder;
  TCodeOb& added = *ob;
  // The reference is taken before the move because the list owns the record afterwards.
  list.AddOb(std::move(ob));
  return added;
}

TCodeOb& WorkspaceTest::AddDoc(tvrlist& list, const std::string& name, TDocType kind, int32_t id, bool withFile) {
  auto ob = std::make_unique<TCodeOb>();
  ob->Mc = name;
  ob->NodeStyle = kind;
  ob->ID = id;
  TCodeOb& added = *ob;
  list.AddOb(std::move(ob));
  // E.g. name "报告", id 3, DtDoc writes LibDir() + "报告_3.doc".
  if (withFile) WriteFile(DocPath(name, id, kind), name + " content");
  return added;
}

TCodeOb& WorkspaceTest::AddDocFile(tvrlist& list, const std::string& fileName, int32_t id) {
  const DocFromFile doc = DocFromFileName(fileName);
  auto ob = NewDocRecord(doc.name, doc.kind, id, doc.text);
  TCodeOb& added = *ob;
  list.AddOb(std::move(ob));
  WriteFile(App().CurLib->DocFile(added), doc.name + " content");
  return added;
}

tvrlist& WorkspaceTest::Children(TCodeOb& folder) {
  // A folder without a child list gets an empty one on demand.
  if (!folder.ChildList) folder.ChildList = std::make_unique<TCodeList>();
  return *folder.ChildList;
}

std::string WorkspaceTest::DocPath(const std::string& name, int32_t id, TDocType kind) const {
  // Every kind other than DtXls gets ".doc".
  return LibDir() + name + "_" + std::to_string(id) + (kind == DtXls ? ".xls" : ".doc");
}

TMyTreeNode* WorkspaceTest::NodeAt(const std::vector<std::string>& path) {
  // Starts at the root node; an empty path returns the root, and a missing caption makes every
  // later step null.
  TMyTreeNode* node = Tree()->Items().GetFirstNode();
  for (const std::string& caption : path) {
    TMyTreeNode* found = nullptr;
    for (int i = 0; node && i < node->Count() && !found; ++i)
      if (node->Item(i)->Text() == caption) found = node->Item(i);
    node = found;
  }
  return node;
}

std::vector<std::string> WorkspaceTest::Captions(TMyTreeNode* node) {
  std::vector<std::string> out;
  // A null node yields no captions.
  if (!node) return out;
  for (int i = 0; i < node->Count(); ++i) out.push_back(node->Item(i)->Text());
  return out;
}

std::vector<std::string> WorkspaceTest::Names(const tvrlist* list) {
  std::vector<std::string> out;
  if (!list) return out;
  for (const auto& ob : list->Items()) out.push_back(ob->Mc);
  return out;
}
