/*
 * Shows the selected node in a side pane. A document gets its details, a preview made by a
 * Previewer and its history of versions. A folder or the root gets its counts and a total size
 * summed on one background thread. A ticket, advanced by every ShowKind, ties each answer that
 * arrives later to what was shown when it was asked for, and answers with an older ticket are
 * dropped. The image is kept so that it can be rescaled on each resize, and a double click on it
 * or the missing-file button calls OnOpen or OnCheck when they are set.
 */
#include "workspace/documentpane.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>
#include <optional>
#include <unordered_set>

#include "library/library.h"
#include "library/recordwalk.h"
#include "library/versioncapture.h"
#include "shell/dialogbutton.h"
#include "workspace/versionspanel.h"
#include "workspace/versiontexts.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// These are read only when the pane first creates its Previewer, so setting them later does not
// reach a pane that already has one.
std::optional<Previewer::Options>& PreviewOptions() {
  static std::optional<Previewer::Options> options;
  return options;
}

// Told once a run: the pane stays quiet about it afterwards.
bool toldNoOffice = false;

constexpr int kIconEdge = 96;

QLabel* Value(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

void TDocumentPane::SetPreviewOptions(const Previewer::Options& options) { PreviewOptions() = options; }

TDocumentPane::TDocumentPane(QWidget* parent) : QWidget(parent), sizes_(new QThreadPool(this)) {
  setObjectName("DocumentPane");
  setAccessibleName("文档信息");
  // With one thread, each size count waits for the one before it to finish instead of running
  // beside it.
  sizes_->setMaxThreadCount(1);

  auto* title = new QLabel("文档信息", this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);

  PreviewArea = new QStackedWidget(this);
  auto* previewPage = new QWidget(PreviewArea);
  Preview = new QLabel(previewPage);
  Preview->setObjectName("Preview");
  Preview->setAccessibleName("预览");
  Preview->setAlignment(Qt::AlignCenter);
  // The picture follows the space, never the other way round.
  Preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  Preview->setMinimumSize(160, 160);
  // The filter lets a double click on the picture open the document (see eventFilter).
  Preview->installEventFilter(this);
  Preview->setToolTip("双击打开文档");
  PreviewNote = new QLabel(previewPage);
  PreviewNote->setObjectName("PreviewNote");
  PreviewNote->setAlignment(Qt::AlignCenter);
  PreviewNote->setWordWrap(true);
  PreviewNote->hide();
  auto* previewLayout = new QVBoxLayout(previewPage);
  previewLayout->setContentsMargins(0, 0, 0, 0);
  previewLayout->addWidget(Preview, 1);
  previewLayout->addWidget(PreviewNote);

  MissingFile = new QWidget(PreviewArea);
  MissingFile->setObjectName("MissingFile");
  auto* missingText = new QLabel("文档文件不存在", MissingFile);
  missingText->setAlignment(Qt::AlignCenter);
  btnCheckLibrary = DialogButton(MissingFile, "btnCheckLibrary", "检查信息库");
  connect(btnCheckLibrary, &QPushButton::clicked, this, [this] {
    if (OnCheck) OnCheck();
  });
  auto* missingLayout = new QVBoxLayout(MissingFile);
  missingLayout->addStretch(1);
  missingLayout->addWidget(missingText);
  missingLayout->addWidget(btnCheckLibrary, 0, Qt::AlignHCenter);
  missingLayout->addStretch(1);
  PreviewArea->addWidget(previewPage);
  PreviewArea->addWidget(MissingFile);

  lblName = Value(this, "lblName");
  lblType = Value(this, "lblType");
  lblSize = Value(this, "lblSize");
  lblTime = Value(this, "lblTime");
  lblFile = Value(this, "lblFile");
  lblFile->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  lblId = Value(this, "lblId");
  lblPlace = Value(this, "lblPlace");
  lblContents = Value(this, "lblContents");
  details_ = new QFormLayout;
  details_->setLabelAlignment(Qt::AlignRight);
  details_->addRow("名称", lblName);
  details_->addRow("类型", lblType);
  details_->addRow("包含", lblContents);
  details_->addRow("大小", lblSize);
  details_->addRow("修改时间", lblTime);
  details_->addRow("文件", lblFile);
  details_->addRow("编号", lblId);
  details_->addRow("位置", lblPlace);

  versionsTitle_ = new QLabel("历史版本", this);
  versionsTitle_->setFont(bold);
  VersionsPanel = new TVersionsPanel(true, this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(PreviewArea, 3);
  layout->addLayout(details_);
  layout->addWidget(versionsTitle_);
  layout->addWidget(VersionsPanel, 2);
  ShowKind(Kind::None);
}

TDocumentPane::~TDocumentPane() {
  // Tells a running count to stop at its next file, then waits, so no task is left using the pane
  // once it is gone.
  stopSizes_ = true;
  sizes_->waitForDone();
}

void TDocumentPane::ShowKind(Kind kind) {
  kind_ = kind;
  const bool document = kind == Kind::Document;
  // Type, time and id show only for a document and contents only for a folder; Kind::None hides
  // every row.
  for (QWidget* row : {lblType, lblTime, lblId}) details_->setRowVisible(row, document);
  details_->setRowVisible(lblContents, kind == Kind::Folder);
  for (QWidget* row : {lblName, lblSize, lblFile, lblPlace}) details_->setRowVisible(row, kind != Kind::None);
  PreviewArea->setVisible(document);
  PreviewArea->setCurrentIndex(0);
  PreviewNote->hide();
  versionsTitle_->setVisible(document);
  VersionsPanel->setVisible(document);
  if (!document) {
    VersionsPanel->ShowDocument(nullptr, nullptr);
    file_.clear();
  }
  // An answer still on its way is for something no longer shown.
  ++ticket_;
}

void TDocumentPane::Clear() {
  ShowKind(Kind::None);
  // Dropping the image also keeps a later resize from drawing the old preview again.
  image_ = {};
  Preview->clear();
}

void TDocumentPane::ShowDocument(Library& lib, const TCodeOb& document, const std::string& place, const QIcon& icon) {
  const std::string file = lib.DocFile(document);
  const FileStamp stamp = StampOf(file);
  // These are taken before ShowKind changes kind_ and ticket_. If the same file, with the same
  // stamp, is still shown, it keeps its preview, and the ticket taken here is put back so that an
  // answer already on its way is still accepted.
  const bool samePreview = kind_ == Kind::Document && file == file_ && stamp == fileStamp_;
  const quint64 shown = ticket_;
  ShowKind(Kind::Document);
  lblName->setText(Text(document.Mc));
  lblType->setText(QMimeDatabase().mimeTypeForFile(Text(file), QMimeDatabase::MatchExtension).comment());
  // When there is no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole path is kept.
  const std::string baseName = file.substr(file.rfind('/') + 1);
  lblFile->setText(Text(baseName));
  lblFile->setToolTip(Text(file));
  lblId->setText(QString::number(document.ID));
  lblPlace->setText(Text(place));
  lblSize->setText(stamp.exists ? SizeText(stamp.size) : "—");
  // modifiedNs is in nanoseconds; dividing by 10^9 gives whole seconds.
  lblTime->setText(stamp.exists ? Text(LocalTimeText(stamp.modifiedNs / 1'000'000'000)) : "—");
  // Two documents of one id share one history: neither shows it (as 历史版本 tells).
  VersionsPanel->ShowDocument(&lib, VersionedDocument(lib, document.ID) == &document ? &document : nullptr);

  // A missing file shows the page with the 检查信息库 button and leaves file_ and fileStamp_ as they
  // were.
  if (!stamp.exists) {
    PreviewArea->setCurrentWidget(MissingFile);
    return;
  }
  if (samePreview) {
    ticket_ = shown;  // the preview shown or awaited is still the file's
    file_ = file;
    return;
  }
  file_ = file;
  fileStamp_ = stamp;
  icon_ = icon;
  image_ = {};
  // The icon stands in until the Previewer answers for the ticket that ShowKind has just advanced.
  Preview->setPixmap(icon.pixmap(kIconEdge, kIconEdge));
  if (!previewer_) {
    previewer_ = std::make_unique<Previewer>(PreviewOptions().value_or(Previewer::Options{}), this);
    connect(previewer_.get(), &Previewer::Ready, this, &TDocumentPane::PreviewReady);
  }
  previewer_->Request(ticket_, file);
}

void TDocumentPane::PreviewReady(quint64 ticket, const QImage& image, Previewer::Missing missing) {
  // Drops an answer to an older request, or one that arrives after the pane has moved to a folder
  // or to nothing.
  if (ticket != ticket_ || kind_ != Kind::Document) return;
  image_ = image;
  // A null image leaves the icon in place. A missing office suite is noted once per run and a
  // failure every time; any other reason shows no note.
  if (!image.isNull()) return ScalePreview();
  if (missing == Previewer::Missing::NoOffice && !toldNoOffice) {
    toldNoOffice = true;
    PreviewNote->setText("未安装 LibreOffice，这类文档只显示图标。");
    PreviewNote->show();
  } else if (missing == Previewer::Missing::Failed) {
    PreviewNote->setText("无法生成预览");
    PreviewNote->show();
  }
}

void TDocumentPane::ScalePreview() {
  if (image_.isNull()) return;
  // The picture fits the label, keeps its proportions and grows to at most twice its own size. A
  // 100×50 image in a 600×600 label is drawn at 200×100.
  const QSize fit = image_.size().scaled(Preview->size().boundedTo(image_.size() * 2), Qt::KeepAspectRatio);
  Preview->setPixmap(QPixmap::fromImage(image_.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TDocumentPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ScalePreview();
}

bool TDocumentPane::eventFilter(QObject* watched, QEvent* event) {
  // Takes only a double click on the preview while a document is shown and OnOpen is set; every
  // other event goes on to the default handling.
  if (watched == Preview && event->type() == QEvent::MouseButtonDblClick && kind_ == Kind::Document && OnOpen) {
    OnOpen();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TDocumentPane::VersionsChanged(int32_t id) {
  if (kind_ != Kind::Document || VersionsPanel->DocumentId() != id) return;
  VersionsPanel->RefreshList();
}

void TDocumentPane::ShowFolder(Library& lib, const TCodeOb* folder, const std::string& place) {
  ShowKind(Kind::Folder);
  const bool root = folder == nullptr;
  // A null folder stands for the root, whose list is the library's top-level records.
  const tvrlist* list = root ? &lib.Records() : folder->ChildList.get();
  int folders = 0;
  int documents = 0;
  // The root's documents are every file of the folder: a library of a million
  // nodes is counted without naming each file.
  std::optional<std::vector<std::string>> files;
  // Only for a real folder are file names collected. For the root, files stays empty, and the
  // count below then takes every file in the library folder.
  if (!root) files.emplace();
  for (RecordWalk walk(list); const std::optional<RecordWalk::Step> step = walk.Next();) {
    if (!step->record->IsDocument()) {
      ++folders;
      continue;
    }
    ++documents;
    if (!files) continue;
    const std::string file = lib.DocFile(*step->record);
    // A document with no file is still counted but adds no name.
    if (!file.empty()) files->push_back(file.substr(file.rfind('/') + 1));
  }
  lblName->setText(Text(root ? lib.Name() : folder->Mc));
  lblContents->setText(QString("%1 个文件夹，%2 个文档").arg(folders).arg(documents));
  lblSize->setText("正在计算…");
  // The root stands for the library: its file and its document folder.
  lblFile->setText(root ? Text(lib.File().substr(lib.File().rfind('/') + 1)) : "—");
  lblFile->setToolTip(root ? Text(lib.File()) : QString());
  lblPlace->setText(Text(root ? lib.Folder() : place));
  CountSizes(lib.Folder(), std::move(files));
}

void TDocumentPane::CountSizes(const std::string& folder, std::optional<std::vector<std::string>> files) {
  // The ticket taken now ties the answer to this folder; if ShowKind has run since, the answer is
  // dropped.
  const quint64 ticket = ticket_;
  sizes_->start([this, ticket, folder, files = std::move(files)] {
    std::unordered_set<std::string> wanted;
    if (files) wanted.insert(files->begin(), files->end());
    int64_t total = 0;
    // Sums every file for the root, or only the named files for a folder: for a folder holding
    // a.doc and b.xls, just those two sizes count.
    for (const auto& [name, stamp] : StampsIn(folder)) {
      if (stopSizes_) return;
      if (!files || wanted.count(name)) total += stamp.size;
    }
    // The total returns to the pane's own thread by a queued call, and the label and ticket_ are
    // touched only there.
    QMetaObject::invokeMethod(
        this,
        [this, ticket, total] {
          if (ticket == ticket_) lblSize->setText(SizeText(total));
        },
        Qt::QueuedConnection);
  });
}

#include "moc_documentpane.cpp"
