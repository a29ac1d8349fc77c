// The pictures and marks of the library tree: Word's and Excel's formats with their
// program's letter, every common type of file with a picture of its own from the
// icon theme the program sets up, and documents whose file is missing dimmed with
// the warning picture, looked at only in the rows on show and followed as files come
// and go.
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <filesystem>
#include <set>

#include "platform/fsops.h"
#include "scriptedprompts.h"
#include "shell/appsetup.h"
#include "workspace/treeimages.h"
#include "workspace/treemodel.h"
#include "workspace/treeview.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

namespace {

namespace fs = std::filesystem;

class TreePicturesTest : public WorkspaceTest {
 protected:
  // As the programs start: the icon theme set up before any picture is asked for.
  static void SetUpTestSuite() {
    EnsureQtApp();
    SetUpApplication(*qApp);
  }

  QVariant Data(const std::vector<std::string>& path, int role) {
    TMyTreeNode* node = NodeAt(path);
    EXPECT_NE(node, nullptr);
    return Tree()->model()->data(Tree()->IndexOf(node), role);
  }
  bool Marked(const std::vector<std::string>& path) {
    return Data(path, Qt::AccessibleDescriptionRole).toString() == "文档文件不存在";
  }
  qint64 PictureOf(const std::vector<std::string>& path) {
    return Data(path, Qt::DecorationRole).value<QIcon>().cacheKey();
  }
};

// The picture as it is drawn, to tell two pictures apart.
QImage Drawn(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

TEST_F(TreePicturesTest, WordAndExcelFormatsShowTheirProgramsLetter) {
  TreeImages images;
  struct Case {
    TDocType kind;
    const char* text;  // the record's Text: its file's extension
    int picture;
  };
  const Case cases[] = {
      {DtFolder, "", kImgFolder},  {DtDoc, "", kImgWord},       {DtXls, "", kImgExcel},
      {DtXls, "备注", kImgExcel},  {DtDoc, ".docx", kImgWord},  {DtDoc, ".docm", kImgWord},
      {DtDoc, ".dotx", kImgWord},  {DtDoc, ".dot", kImgWord},   {DtXls, ".xlsx", kImgExcel},
      {DtXls, ".xlsm", kImgExcel}, {DtXls, ".xltx", kImgExcel}, {DtXls, ".xlsb", kImgExcel},
  };
  for (const Case& c : cases) EXPECT_EQ(images.IndexOf(c.kind, c.text), c.picture) << c.text;

  // Blank documents of Office Open XML, as the program makes them.
  OpenWindow();
  WriteFile(AppDir() + kSysFolder + "/Blank.docx", "blank word");
  WriteFile(AppDir() + kSysFolder + "/Blank.xlsx", "blank excel");
  WriteFile(SettingsFile(), "[Config]\nNewDocFormat=1\n");
  frm->LoadConfig();
  Tree()->Items().GetFirstNode()->SetSelected(true);
  ScriptedPrompts prompts;
  prompts.ExpectInput("Word文档名称", "新文档").ExpectInput("Excel文档名称", "新表格");
  Command("N_NewBlankWord");
  Tree()->Items().GetFirstNode()->SetSelected(true);
  Command("N_NewBlankXLS");
  EXPECT_TRUE(FileExists(LibDir() + "新文档_1.docx"));
  EXPECT_EQ(NodeAt({"新文档"})->ImageIndex(), kImgWord);
  EXPECT_EQ(NodeAt({"新表格"})->ImageIndex(), kImgExcel);
}

// Other types take the icon theme's picture once per extension; without a desktop
// the program's own theme gives each common type a picture of its own.
TEST_F(TreePicturesTest, EveryCommonTypeHasAPictureOfItsOwn) {
  TreeImages images;
  const char* const types[] = {".pdf", ".png", ".txt", ".zip", ".mp3", ".mp4", ".pptx"};
  std::vector<QImage> drawn{Drawn(images.Icon(kImgPlainPage))};
  for (const char* ext : types) {
    SCOPED_TRACE(ext);
    const int picture = images.IndexOf(DtDoc, ext);
    EXPECT_GE(picture, kImgFirstThemed);
    const size_t pictures = images.All().size();
    EXPECT_EQ(images.IndexOf(DtDoc, ext), picture) << "a type's picture is added once";
    EXPECT_EQ(images.All().size(), pictures);
    const QImage image = Drawn(images.Icon(picture));
    for (const QImage& other : drawn) EXPECT_NE(image, other) << "each picture differs from the others";
    drawn.push_back(image);
  }
}

TEST_F(TreePicturesTest, ADocumentWithoutItsFileIsDimmedWithTheWarningPicture) {
  Plant("财务(合同:5) 说明:7 记录:8 扫描.pdf:9");
  fs::remove(DocPath("说明", 7, DtDoc));
  OpenWindow();
  const QColor dimmed = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
  EXPECT_TRUE(Marked({"说明"}));
  EXPECT_EQ(Data({"说明"}, Qt::ForegroundRole).value<QBrush>().color(), dimmed);
  EXPECT_EQ(PictureOf({"说明"}), frm->Images().Icon(kImgMissingFile).cacheKey());
  NodeAt({"说明"})->SetSelected(true);
  EXPECT_EQ(PictureOf({"说明"}), frm->Images().Icon(kImgMissingFile).cacheKey()) << "selected too";
  for (const std::vector<std::string>& present : {std::vector<std::string>{"记录"}, {"扫描"}, {"财务"}}) {
    SCOPED_TRACE(present[0]);
    EXPECT_FALSE(Marked(present));
    EXPECT_FALSE(Data(present, Qt::ForegroundRole).isValid());
  }
  EXPECT_EQ(PictureOf({"记录"}), frm->Images().Icon(kImgWord).cacheKey());

  // The marks follow the folder as files go and come back.
  fs::remove(DocPath("记录", 8, DtDoc));
  WriteFile(DocPath("说明", 7, DtDoc), "back");
  EXPECT_TRUE(QTest::qWaitFor([&] { return Marked({"记录"}) && !Marked({"说明"}); }, 10000));
  // Renamed, the node names another file, which is there.
  WriteFile(DocPath("纪要", 8, DtDoc), "new");
  ScriptedPrompts prompts;
  NodeAt({"记录"})->SetSelected(true);
  prompts.ExpectInput("新名称", "纪要");
  Command("N_EditName");
  EXPECT_FALSE(Marked({"纪要"}));
}

// Opening a large folder looks at the files of the rows on show, not of every row
// the view measures.
TEST_F(TreePicturesTest, OnlyTheRowsOnShowAreLookedAt) {
  TMyTreeView view;
  TreeImages images;
  view.SetImages(&images.All());
  int looked = 0;
  view.SetFileOf(
      [&](const TMyTreeNode& node) {
        ++looked;
        return tmp + "/gone_" + std::to_string(node.Id);
      },
      kImgMissingFile);
  TMyTreeNodes& items = view.Items();
  items.BeginUpdate();
  for (int id = 1; id <= 5000; ++id) items.Add(nullptr, "文档" + std::to_string(id))->Id = id;
  items.EndUpdate();
  view.resize(300, 200);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.grab();
  const int shown = view.viewport()->height() / view.sizeHintForRow(0) + 1;
  EXPECT_GT(looked, 0);
  EXPECT_LE(looked, shown) << "rows measured but not shown were looked at";
  EXPECT_TRUE(view.model()->data(view.IndexOf(items.TopItem(0)), Qt::AccessibleDescriptionRole).isValid());
}

}  // namespace
