// The pane 文档信息 on the right of the workspace while no secondary library is
// open: for the selected document its preview (previewer.h, never waited for), its
// details (名称, 类型, 大小, 修改时间, 文件, 编号, 位置) and its versions
// (versionspanel.h); for a folder how many folders and documents lie below it and
// their size; for the root the library's figures. A document without its file says
// so in place of the preview and offers 检查信息库.
#pragma once

#include <QIcon>
#include <QImage>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/filestamp.h"
#include "preview/previewer.h"

class Library;
class QFormLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QThreadPool;
class TCodeOb;
class TVersionsPanel;

class TDocumentPane : public QWidget {
  Q_OBJECT
 public:
  explicit TDocumentPane(QWidget* parent = nullptr);
  ~TDocumentPane() override;

  // The previews of every pane made after this come from a previewer with these
  // options (tests keep the cache in a folder of their own and LibreOffice out).
  static void SetPreviewOptions(const Previewer::Options& options);

  // A document of lib; place is the path of folders above it, icon its type's.
  void ShowDocument(Library& lib, const TCodeOb& document, const std::string& place, const QIcon& icon);
  // A folder of lib (its record), or the root (null): its figures.
  void ShowFolder(Library& lib, const TCodeOb* folder, const std::string& place);
  // Nothing is shown; the library is no longer looked at.
  void Clear();
  // The document of that id took a new version: its list shows it.
  void VersionsChanged(int32_t id);

  std::function<void()> OnOpen;   // a double-click on the preview
  std::function<void()> OnCheck;  // 检查信息库

  // Controls, named for tests and accessibility.
  QStackedWidget* PreviewArea;
  QLabel* Preview;       // "预览"
  QLabel* PreviewNote;   // why a preview is missing, told once
  QWidget* MissingFile;  // "文档文件不存在" and btnCheckLibrary
  QPushButton* btnCheckLibrary;
  QLabel* lblName;
  QLabel* lblType;
  QLabel* lblSize;
  QLabel* lblTime;
  QLabel* lblFile;
  QLabel* lblId;
  QLabel* lblPlace;
  QLabel* lblContents;  // a folder's: how many folders and documents
  TVersionsPanel* VersionsPanel;

  // The preview shown, unscaled; null while the type's icon stands in.
  const QImage& PreviewImage() const { return image_; }
  // The ticket of the preview shown or awaited (Previewer::Request).
  quint64 PreviewTicket() const { return ticket_; }
  // Shows the preview answered for a ticket; one for another ticket is dropped.
  void PreviewReady(quint64 ticket, const QImage& image, Previewer::Missing missing);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Kind { None, Document, Folder };
  void ShowKind(Kind kind);
  // The preview scaled to the space it has.
  void ScalePreview();
  // Adds up the sizes of the folder's files of those names (all for none) in the
  // background; the answer for the newest ticket is shown.
  void CountSizes(const std::string& folder, std::optional<std::vector<std::string>> files);

  QFormLayout* details_;
  QLabel* versionsTitle_;
  std::unique_ptr<Previewer> previewer_;
  quint64 ticket_ = 0;
  QImage image_;  // the preview shown, unscaled
  QIcon icon_;
  // The document shown: its preview stays while its file does not change.
  std::string file_;
  FileStamp fileStamp_;
  Kind kind_ = Kind::None;
  QThreadPool* sizes_;
  std::atomic<bool> stopSizes_{false};
};
