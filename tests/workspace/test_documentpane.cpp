// The pane 文档信息 beside the tree: what it shows for a document, a folder, the root
// and a document without its file; previews that come late; the secondary library
// taking its place; and the tree's share of the width kept for the user.
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "library/library.h"
#include "library/versioncapture.h"
#include "scriptedprompts.h"
#include "shell/modal.h"
#include "shell/userprefs.h"
#include "workspace/documentpane.h"
#include "workspace/treeview.h"
#include "workspace/versionspanel.h"
#include "workspace/versiontexts.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 10000;

class DocumentPaneTest : public WorkspaceTest {
 protected:
  // 财务 holds 合同 (id 5) and 报告 (id 6, a picture); 说明 (id 7) lies at the top.
  void SetUp() override {
    WorkspaceTest::SetUp();
    Previewer::Options options;
    options.cacheRoot = tmp + "/thumbnails";
    options.findOffice = [] { return std::nullopt; };
    TDocumentPane::SetPreviewOptions(options);
    Plant("财务(合同:5 报告:6) 说明:7");
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(tmp + "/报告.png")));
    TCodeOb& report = *RecordAt({"财务", "报告"});
    report.Text = ".png";
    fs::remove(DocPath("报告", 6, DtDoc));
    fs::copy_file(tmp + "/报告.png", App().CurLib->DocFile(report));
    OpenWindow();
  }

  TDocumentPane* Pane() const { return frm->findChild<TDocumentPane*>("DocumentPane"); }
  QStackedWidget* RightPane() const { return frm->findChild<QStackedWidget*>("RightPane"); }
  void Select(const std::vector<std::string>& path) { NodeAt(path)->SetSelected(true); }
  void SelectRoot() { Tree()->Items().GetFirstNode()->SetSelected(true); }
  static std::string Shown(const QLabel* label) { return label->text().toStdString(); }
  // Whether the label's row of the details is shown.
  bool RowShown(const QLabel* label) const { return label->isVisibleTo(Pane()); }
};

TEST_F(DocumentPaneTest, ADocumentShowsItsDetailsAndItsVersions) {
  CaptureBeforeOpen(*App().CurLib, *RecordAt({"财务", "合同"}));
  Select({"财务", "合同"});
  TDocumentPane* pane = Pane();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->accessibleName().toStdString(), "文档信息");
  EXPECT_EQ(pane->Preview->accessibleName().toStdString(), "预览");
  EXPECT_EQ(RightPane()->currentWidget(), pane);
  EXPECT_EQ(Shown(pane->lblName), "合同");
  EXPECT_EQ(Shown(pane->lblType), "Microsoft Word Document");  // the MIME type's own words
  EXPECT_EQ(Shown(pane->lblSize), "14 B");                     // "合同 content"
  EXPECT_FALSE(Shown(pane->lblTime).empty());
  EXPECT_EQ(Shown(pane->lblFile), "合同_5.doc");
  EXPECT_TRUE(pane->lblFile->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_EQ(Shown(pane->lblId), "5");
  EXPECT_EQ(Shown(pane->lblPlace), "甲 / 财务");
  EXPECT_FALSE(RowShown(pane->lblContents));
  EXPECT_EQ(pane->VersionsPanel->Versions->topLevelItemCount(), 1);
  EXPECT_EQ(pane->PreviewArea->currentWidget(), pane->Preview->parentWidget());

  // A version taken while it is shown joins its list.
  WriteFile(DocPath("合同", 5, DtDoc), "second");
  ASSERT_EQ(App().CurLib->Versions().Capture(5, DocPath("合同", 5, DtDoc), VersionSource::Change),
            VersionStore::Captured::New);
  pane->VersionsChanged(5);
  EXPECT_EQ(pane->VersionsPanel->Versions->topLevelItemCount(), 2);

  // Renamed, it shows its new name and file at once.
  ScriptedPrompts prompts;
  prompts.ExpectInput("", "新合同");
  Command("N_EditName");
  EXPECT_EQ(Shown(pane->lblName), "新合同");
  EXPECT_EQ(Shown(pane->lblFile), "新合同_5.doc");
}

TEST_F(DocumentPaneTest, AFolderAndTheRootShowTheirFigures) {
  TDocumentPane* pane = Pane();
  const auto sizeShown = [&](const QString& size) {
    return QTest::qWaitFor([&] { return Shown(pane->lblSize) == size.toStdString(); }, kWaitMs);
  };
  const auto size = [&](const std::string& name, int32_t id, TDocType kind) {
    return int64_t(fs::file_size(DocPath(name, id, kind)));
  };
  const int64_t png = int64_t(fs::file_size(tmp + "/报告.png"));
  const int64_t contract = size("合同", 5, DtDoc);
  const int64_t note = size("说明", 7, DtDoc);
  Select({"财务"});
  EXPECT_EQ(Shown(pane->lblName), "财务");
  EXPECT_EQ(Shown(pane->lblContents), "0 个文件夹，2 个文档");
  EXPECT_TRUE(RowShown(pane->lblContents));
  EXPECT_FALSE(RowShown(pane->lblId));
  EXPECT_FALSE(pane->PreviewArea->isVisibleTo(pane));
  EXPECT_FALSE(pane->VersionsPanel->isVisibleTo(pane));
  EXPECT_TRUE(sizeShown(SizeText(contract + png)));

  SelectRoot();
  EXPECT_EQ(Shown(pane->lblName), "甲");
  EXPECT_EQ(Shown(pane->lblContents), "1 个文件夹，3 个文档");
  EXPECT_EQ(Shown(pane->lblFile), "甲.xxk");
  EXPECT_EQ(Shown(pane->lblPlace), LibDir());
  // The root counts the files of the whole document folder.
  EXPECT_TRUE(sizeShown(SizeText(contract + png + note)));
}

TEST_F(DocumentPaneTest, AMissingFileIsToldAndCheckIsOffered) {
  fs::remove(DocPath("说明", 7, DtDoc));
  Select({"说明"});
  TDocumentPane* pane = Pane();
  EXPECT_EQ(pane->PreviewArea->currentWidget(), pane->MissingFile);
  EXPECT_EQ(Shown(pane->lblSize), "—");
  ScriptedPrompts prompts;
  prompts.ExpectExec("TCheckFrm", [](ModalDialog&) { return kModalCancel; });
  pane->btnCheckLibrary->click();
  EXPECT_TRUE(prompts.Done());
}

TEST_F(DocumentPaneTest, ThePreviewComesForTheSelectionAndALateOneIsDropped) {
  TDocumentPane* pane = Pane();
  Select({"财务", "报告"});
  const quint64 reportTicket = pane->PreviewTicket();
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane->PreviewImage().size() == QSize(400, 200); }, kWaitMs));
  EXPECT_EQ(Shown(pane->lblType), "PNG image");

  Select({"说明"});
  EXPECT_NE(pane->PreviewTicket(), reportTicket);
  EXPECT_TRUE(pane->PreviewImage().isNull());  // the icon stands in meanwhile
  QImage late(400, 200, QImage::Format_RGB32);
  late.fill(Qt::red);
  pane->PreviewReady(reportTicket, late, Previewer::Missing::None);
  EXPECT_TRUE(pane->PreviewImage().isNull());

  // Double-click on the preview opens the document as the tree does.
  ScriptedPrompts prompts;
  prompts.ExpectOpenDocument("说明_7.doc", "application/msword");
  QTest::mouseDClick(pane->Preview, Qt::LeftButton);
  EXPECT_TRUE(prompts.Done());
}

TEST_F(DocumentPaneTest, TheSecondaryLibraryTakesThePanesPlaceAndGivesItBack) {
  auto other = std::make_unique<Library>("乙", AppDir() + "信息库文件/", std::make_unique<TCodeList>());
  frm->ShowSecondaryLibrary(std::move(other));
  EXPECT_EQ(RightPane()->currentWidget(), SecondaryTree());
  frm->ShowSecondaryLibrary(nullptr);
  EXPECT_EQ(RightPane()->currentWidget(), Pane());
}

TEST_F(DocumentPaneTest, TheTreeTakesAThirdAtFirstAndThenWhatTheUserLeftIt) {
  frm->show();
  frm->resize(1200, 700);
  auto* splitter = frm->findChild<QSplitter*>("Splitter");
  EXPECT_NEAR(splitter->sizes().value(0), 1200 / 3, 10);
  // As a drag of the handle leaves it.
  splitter->setSizes({500, 700});
  emit splitter->splitterMoved(500, 1);
  CloseWindow();
  EXPECT_EQ(UserPref("Workspace", "TreeWidth", 0), 500);
  OpenWindow();
  frm->show();
  frm->resize(1200, 700);
  EXPECT_EQ(frm->findChild<QSplitter*>("Splitter")->sizes().value(0), 500);
}

}  // namespace
