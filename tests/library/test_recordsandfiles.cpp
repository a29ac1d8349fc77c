// Records and document files never drift apart: random sequences of every command,
// undo, redo, save, discard and reopen, checked after each step. Every document
// record names a file that exists, two records of one id name one file, every file a
// bin item's records need is somewhere the library finds it, an undo or redo gives
// back exactly the state it returns to, and a discard gives back the saved one. The
// record listener is told every change (recordmirror.h).
#include <cstdlib>
#include <functional>
#include <map>
#include <random>

#include "library/binfolder.h"
#include "library/docfiles.h"
#include "library/nodeops.h"
#include "library/recyclebin.h"
#include "library/transfer.h"
#include "libraryfixture.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "recordmirror.h"
#include "store/storefile.h"

namespace {

// Answers every question and remembers those that tell a file lost or stranded.
class WatchingPrompts : public Prompts {
 public:
  WatchingPrompts() : previous_(&GetPrompts()) { SetPrompts(this); }
  ~WatchingPrompts() override { SetPrompts(previous_); }
  std::vector<std::string> failures;

  MsgAnswer Message(const MessageBoxRequest& r) override {
    for (const char* lost : {"无法移动文件", "无法复制文件", "无法放入回收站", "无法读取"})
      if (r.text.find(lost) != std::string::npos) failures.push_back(r.text);
    return MsgAnswer::Ok;
  }
  int Choose(const ChoiceRequest&) override { return 0; }
  std::string InputBox(const std::string&, const std::string&, const std::string& def) override { return def; }
  std::optional<std::string> OpenFile(const FileDialogRequest&) override { return std::nullopt; }
  std::vector<std::string> OpenFiles(const FileDialogRequest&) override { return {}; }
  std::optional<std::string> SaveFile(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
  int Exec(ModalDialog&) override { return 0; }
  bool ShellOpen(const std::string&) override { return false; }
  bool OpenDocument(const std::string&, const std::string&) override { return false; }

 private:
  Prompts* previous_;
};

struct Place {
  tvrlist* list;
  int index;
  TCodeOb* record;
};

std::vector<Place> PlacesOf(tvrlist& list) {
  std::vector<Place> places;
  std::function<void(tvrlist&)> walk = [&](tvrlist& l) {
    for (int i = 0; i < l.Count(); ++i) {
      auto* record = dynamic_cast<TCodeOb*>(l.ObAt(i));
      if (!record) continue;
      places.push_back({&l, i, record});
      if (record->ChildList) walk(*record->ChildList);
    }
  };
  walk(list);
  return places;
}

// The bin: each item's node with its ids, and its files with their bytes.
std::string BinPicture(Library& lib) {
  std::string out;
  for (const std::string& id : BinItemIds(lib.BinFolder())) {
    const std::string item = lib.BinFolder() + id + "/";
    TCodeList node;
    out += " [" + id + " ";
    if (LoadFile(node, item + "node.xxk", false)) out += TreeOf(node);
    std::set<std::string> names;
    for (const std::string& name : FolderEntries(item + "files/")) names.insert(name);
    for (const std::string& name : names) out += " " + name + "=" + ReadFile(item + "files/" + name);
    out += "]";
  }
  return out;
}

// Everything a step, its undo and a discard must keep: the tree with ids, the
// counter, every file of the document folder with its bytes, and the bin.
std::string State(Library& lib) {
  std::string state = TreeOf(lib.Records()) + " | counter " +
                      (lib.Records().AttOb ? std::to_string(GetMaxId(lib.Records())) : "none") + " |";
  std::set<std::string> names;
  for (const std::string& name : FolderEntries(lib.Folder()))
    if (name[0] != '.') names.insert(name);
  for (const std::string& name : names) state += " " + name + "=" + ReadFile(lib.Folder() + name);
  return state + " | bin" + BinPicture(lib);
}

// What must hold after every step whatever it was.
void ExpectSound(Library& lib, const std::string& context) {
  std::map<int32_t, std::string> fileOfId;
  for (const Place& p : PlacesOf(lib.Records())) {
    if (!p.record->IsDocument()) continue;
    const std::string file = lib.DocFile(*p.record);
    EXPECT_TRUE(FileExists(file)) << context << ": no file for " << p.record->Mc << ":" << p.record->ID;
    auto [known, fresh] = fileOfId.try_emplace(p.record->ID, file);
    EXPECT_TRUE(fresh || known->second == file)
        << context << ": id " << p.record->ID << " names two files in " << State(lib);
  }
  const std::vector<std::string> items = BinItemIds(lib.BinFolder());
  for (const std::string& id : items) {
    TCodeList node;
    ASSERT_TRUE(LoadFile(node, lib.BinFolder() + id + "/node.xxk", false)) << context;
    for (const Place& p : PlacesOf(node)) {
      if (!p.record->IsDocument()) continue;
      const std::string name = FileNamePart(lib.DocFile(*p.record));
      bool found = FileExists(lib.Folder() + name);
      for (const std::string& other : items) found = found || FileExists(lib.BinFolder() + other + "/files/" + name);
      EXPECT_TRUE(found) << context << ": bin item " << id << " lost " << name;
    }
  }
}

class RandomRun {
 public:
  explicit RandomRun(unsigned seed) : random_(seed) {
    RegisterRecordClasses();
    WriteFile(folders.TemplateFile(DtDoc), "blank word");
    WriteFile(folders.TemplateFile(DtXls), "blank excel");
    auto lib = std::make_unique<Library>("甲", folders.DataDir(), nullptr);
    EXPECT_TRUE(CreateFolder(lib->Folder()));
    TCodeOb* finance = AddFolder(*lib, nullptr, "财务");
    ImportDocument(*lib, finance, Outside(".doc"));
    ImportDocument(*lib, finance, Outside(".pdf"));
    ImportDocument(*lib, nullptr, Outside(".xls"));
    AddFolder(*lib, nullptr, "人事");
    EXPECT_TRUE(lib->Save(false));
    lib_ = std::move(lib);
    Reopen();
  }

  // One random step, then the checks; false once a check failed.
  bool Step(int number) {
    const std::string context = "step " + std::to_string(number);
    const std::string before = State(*lib_);
    const size_t position = lib_->Steps().Position();
    const char* what = Command();
    const std::string after = State(*lib_);
    const std::string where = context + " (" + what + ")";
    if (std::getenv("PELLICO_TRACE_STEPS")) std::printf("%s: %s\n", where.c_str(), after.c_str());
    ExpectSound(*lib_, where);
    EXPECT_EQ(mirror_->Difference(), "") << where;
    EXPECT_TRUE(prompts_.failures.empty()) << where << ": " << prompts_.failures.front();
    const size_t now = lib_->Steps().Position();
    if (what == std::string("undo") || what == std::string("redo")) {
      if (now != position) {
        EXPECT_EQ(after, states_.at(now)) << where;
      }
    } else if (what == std::string("save")) {
      saved_ = after;
    } else if (what == std::string("discard")) {
      EXPECT_EQ(after, saved_) << where;
    } else if (now == position) {
      EXPECT_EQ(after, before) << where << ": a refused command changed something";
    } else {
      EXPECT_EQ(now, position + 1) << where;
      states_.resize(position + 1);
      states_.push_back(after);
    }
    return !::testing::Test::HasFailure();
  }

 private:
  // Runs one command chosen at random; its kind.
  const char* Command() {
    std::vector<Place> places = PlacesOf(lib_->Records());
    const auto any = [&]() -> Place& { return places[Pick(places.size())]; };
    // Folders that have a child list: a list made for a refused drop would join the next step.
    std::vector<TCodeOb*> folders{nullptr};
    for (const Place& p : places)
      if (!p.record->IsDocument() && p.record->ChildList) folders.push_back(p.record);
    TCodeOb* folder = folders[Pick(folders.size())];
    static const char* const kNames[] = {"合同", "报告", "a", "合同 ", "新"};
    const std::string name = kNames[Pick(std::size(kNames))];
    switch (Pick(19)) {
      case 0:
        AddFolder(*lib_, folder, name);
        return "folder";
      case 1:
      case 2:
        ImportDocument(*lib_, folder, Outside(Pick(2) ? ".doc" : ".pdf"));
        return "import";
      case 3:
        AddBlankDocument(*lib_, folder, DtXls, name, this->folders.TemplateFile(DtXls));
        return "blank";
      case 4:
      case 5:
        if (!places.empty()) RenameNode(*lib_, *any().record, name);
        return "rename";
      case 6:
      case 7:
        if (!places.empty()) {
          const Place& p = any();
          DeleteNode(*lib_, *p.list, p.index);
        }
        return "delete";
      case 8:
        if (!places.empty()) {
          const Place& p = any();
          MoveNode(*lib_, *p.list, p.index, Pick(2) ? 1 : -1);
        }
        return "move";
      case 9:
        if (!places.empty()) {
          Clipboard clip;
          CopyToClipboard(clip, *lib_, *any().record);
          Paste(*lib_, clip, ChildrenOf(*lib_, folder), -1);
        }
        return "paste";
      case 10:
      case 11:
        if (!places.empty()) {
          const Place& from = any();
          tvrlist& to = ChildrenOf(*lib_, folder);
          const TVrOb* before = to.Count() > 0 && Pick(2) ? to.ObAt(Pick(static_cast<size_t>(to.Count()))) : nullptr;
          MoveByDrop(*lib_, *from.list, from.index, to, before == from.record ? nullptr : before, Pick(2) == 0);
        }
        return "drag";
      case 12: {
        const std::vector<BinItem> items = ListBin(*lib_);
        if (!items.empty()) RestoreFromBin(*lib_, items[Pick(items.size())].id);
        return "restore";
      }
      case 13: {
        const std::vector<BinItem> items = ListBin(*lib_);
        if (Pick(3) == 0)
          EmptyBin(*lib_);
        else if (!items.empty())
          PurgeFromBin(*lib_, items[Pick(items.size())].id);
        return "empty bin";
      }
      case 14:
      case 15:
        lib_->Steps().Undo(*lib_);
        return "undo";
      case 16:
        lib_->Steps().Redo(*lib_);
        return "redo";
      case 17:
        EXPECT_TRUE(lib_->Save(false));
        return "save";
      default:
        Reopen();
        return "discard";
    }
  }

  void Reopen() {
    mirror_.reset();
    lib_.reset();
    lib_ = Library::Load("甲", folders.DataDir(), false);
    ASSERT_TRUE(lib_);
    mirror_ = std::make_unique<RecordMirror>(*lib_);
    saved_ = State(*lib_);
    states_ = {saved_};
  }

  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

  std::string Outside(const std::string& ext) {
    const std::string path = tmp.Root() + "outside/文件" + std::to_string(++made_) + ext;
    WriteFile(path, "content " + std::to_string(made_));
    return path;
  }

  TempDir tmp;
  AppFolder folders{tmp.Root() + "app/"};
  WatchingPrompts prompts_;
  std::mt19937 random_;
  std::unique_ptr<Library> lib_;
  std::unique_ptr<RecordMirror> mirror_;  // listens to lib_
  std::vector<std::string> states_;       // states_[k]: the state with k steps made
  std::string saved_;
  int made_ = 0;
};

// PELLICO_RANDOM_RUNS=N runs more sequences than the default; PELLICO_TRACE_STEPS=1
// prints the state after each step.
TEST(RecordsAndFiles, StayTogetherThroughRandomCommandsUndoRedoSaveAndDiscard) {
  const char* wanted = std::getenv("PELLICO_RANDOM_RUNS");
  const unsigned runs = wanted ? static_cast<unsigned>(std::atoi(wanted)) : 60;
  constexpr int kSteps = 120;
  int steps = 0;
  for (unsigned seed = 1; seed <= runs; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomRun run(seed);
    for (int i = 0; i < kSteps; ++i, ++steps)
      if (!run.Step(i)) return;
  }
  std::printf("%u sequences, %d steps\n", runs, steps);
}

}  // namespace
