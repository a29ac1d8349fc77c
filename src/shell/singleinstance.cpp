/*
 * Keeps one Varnel per folder and user. It talks to an already running Varnel over a local socket
 * and takes, watches or overtakes the folder's lock. ClaimFolder comes first; Serve and WatchLock
 * are for the program that goes on. The destructor releases the lock only if this object took it.
 * StartOnFolder and LockArrivedFromElsewhere put the user's choices into words when the lock names
 * another program.
 */
#include "shell/singleinstance.h"

#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <filesystem>

#include "platform/fsops.h"
#include "platform/prompts.h"
#include "shell/appstate.h"

namespace {

// Ends with a newline because the serving side acts only on data that contains one.
const char kComeToFront[] = "front\n";
constexpr int kAnswerMs = 2000;

// How often a running program looks whether another machine's lock arrived.
constexpr int kLockWatchMs = 5000;

// How long a lock of a live program of this host may go unanswered: the time a
// Varnel takes from its lock to its socket.
constexpr int kStartingRounds = 10;
// Ten rounds of 200 ms give a starting Varnel at least 2 s to open its socket.
constexpr unsigned long kStartingRoundMs = 200;

// The local socket's name: this user's, one per folder.
QString ServerName(const std::string& appDir) {
  std::error_code ec;
  // weakly_canonical resolves links in the part of the path that exists; if that fails, the folder
  // is kept as given.
  std::filesystem::path folder = std::filesystem::weakly_canonical(appDir, ec);
  if (ec) folder = appDir;
  // The same folder by any of its names: no link, no trailing "/".
  std::string path = folder.string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray::fromStdString(path), QCryptographicHash::Sha256).toHex().left(16);
  // The socket name joins the user id with the first 16 hex digits of the path's SHA-256, so
  // "/opt/app/" and "/opt/app" get the same name, while another user gets another.
  return QString("pellico-varnel-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

}  // namespace

SingleInstance::SingleInstance(std::string appDir, QObject* parent) : QObject(parent), appDir_(std::move(appDir)) {}

SingleInstance::~SingleInstance() {
  if (locked_) ReleaseFolderLock(appDir_);
}

bool SingleInstance::AskRunningToComeToFront() const {
  QLocalSocket socket;
  socket.connectToServer(ServerName(appDir_));
  // True only when both the connection and the write finish within 2 s each.
  if (!socket.waitForConnected(kAnswerMs)) return false;
  socket.write(kComeToFront);
  const bool told = socket.waitForBytesWritten(kAnswerMs);
  socket.disconnectFromServer();
  return told;
}

SingleInstance::Claim SingleInstance::ClaimFolder() {
  // A Varnel that answers ends this start before the lock is touched.
  if (AskRunningToComeToFront()) return Claim::Running;
  const LockAttempt attempt = TakeFolderLock(appDir_);
  holder_ = attempt.holder;
  switch (attempt.outcome) {
    case LockOutcome::Taken:
      locked_ = true;
      // A socket of this folder left by a Varnel that was killed is in the way.
      QLocalServer::removeServer(ServerName(appDir_));
      return Claim::First;
    case LockOutcome::Unavailable:
      // No lock could be made, so locked_ stays false: nothing is released on destruction and
      // WatchLock never reports.
      return Claim::First;
    case LockOutcome::Held:
      break;
  }
  // A Varnel of this host may be starting: it answers once its window is up.
  if (holder_.host == ThisHost()) {
    for (int round = 0; round < kStartingRounds; ++round) {
      if (AskRunningToComeToFront()) return Claim::Running;
      QThread::msleep(kStartingRoundMs);
    }
  }
  return Claim::HeldElsewhere;
}

bool SingleInstance::TakeOver() {
  if (!TakeOverFolderLock(appDir_)) return false;
  locked_ = true;
  holder_ = ThisProcess();
  return true;
}

std::optional<LockHolder> SingleInstance::OtherHolder() const {
  const std::optional<LockHolder> holder = FolderLockHolder(appDir_);
  if (!holder || *holder == ThisProcess()) return std::nullopt;
  return holder;
}

void SingleInstance::WatchLock(std::function<void(const LockHolder&)> arrived) {
  auto* timer = new QTimer(this);
  // seen belongs to this timer, so each distinct other holder is reported once. If the lock
  // vanishes, seen stays set, so the same holder coming back is not reported again.
  connect(timer, &QTimer::timeout, this, [this, arrived, seen = std::optional<LockHolder>()]() mutable {
    if (!locked_ || App().ReadOnly) return;
    const std::optional<LockHolder> other = OtherHolder();
    // A holder with an empty host is not reported.
    if (!other || other->host.empty() || other == seen) return;
    seen = other;
    arrived(*other);
  });
  timer->start(kLockWatchMs);
}

void SingleInstance::Serve(std::function<void()> comeToFront) {
  server_ = new QLocalServer(this);
  // UserAccessOption limits the socket to this user, as its name already does.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, [this, comeToFront] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      // Each socket deletes itself when the other Varnel disconnects.
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [socket, comeToFront] {
        // Any chunk that holds a newline brings the window forward.
        if (socket->readAll().contains('\n')) comeToFront();
      });
    }
  });
  server_->listen(ServerName(appDir_));
}

bool StartOnFolder(SingleInstance& instance) {
  switch (instance.ClaimFolder()) {
    case SingleInstance::Claim::First:
      return true;
    case SingleInstance::Claim::Running:
      return false;
    case SingleInstance::Claim::HeldElsewhere:
      break;
  }
  ChoiceRequest question;
  question.text = "信息库正在被 " + HolderText(instance.Holder()) +
                  "使用。\n\n可以只读打开（不能修改，也不会保存任何内容），接管（那台计算机上的程序若仍在运行，"
                  "两边的修改会成为同步冲突），或者退出。";
  question.title = kTitleMorv;
  question.icon = MsgIcon::Warning;
  question.buttons = {"只读打开", "接管", "退出"};
  // Index 2 leaves, and it answers both Enter and Escape, so closing the box ends the start.
  question.defaultButton = question.escapeButton = 2;
  switch (GetPrompts().Choose(question)) {
    case 0:
      App().ReadOnly = true;
      return true;
    case 1:
      // A failed takeover ends the start after telling the user why.
      if (instance.TakeOver()) return true;
      ShowMessage("无法接管信息库：\n" + LastFileError(), kTitleMorv, MsgIcon::Error);
      return false;
    default:
      return false;
  }
}

void LockArrivedFromElsewhere(SingleInstance& instance, const LockHolder& holder) {
  ChoiceRequest question;
  question.text = "信息库已被 " + HolderText(holder) +
                  "打开（文件同步程序带来了它的锁）。\n\n可以改为只读（这里未保存的修改不再保存），或者接管（两边的修改"
                  "会成为同步冲突）。";
  question.title = kTitleMorv;
  question.icon = MsgIcon::Warning;
  question.buttons = {"改为只读", "接管"};
  // Escape and Enter both choose read-only, and a takeover that fails also ends up read-only.
  question.defaultButton = question.escapeButton = 0;
  if (GetPrompts().Choose(question) == 1 && instance.TakeOver()) return;
  App().BecomeReadOnly();
}

std::string HolderText(const LockHolder& holder) {
  const std::string host = holder.host.empty() ? "未知主机" : holder.host;
  // A lock without a time (since of zero or less) names only the host. Otherwise, seconds since
  // the epoch are shown in local time.
  if (holder.since <= 0) return host + " 上的程序";
  const QString since = QDateTime::fromSecsSinceEpoch(holder.since).toString("yyyy-MM-dd HH:mm");
  return host + " 上的程序（自 " + since.toStdString() + " 起）";
}

void ComeToFront(QWidget& window) {
  // A minimized window comes back maximized.
  if (window.isMinimized()) window.showMaximized();
  window.raise();
  window.activateWindow();
  // The modal window is raised after the main one so that it stays on top of it.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->raise();
    modal->activateWindow();
  }
  // Asks the desktop to draw attention to the window if activation did not bring it forward.
  QApplication::alert(&window);
}
