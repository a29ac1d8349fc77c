#include "shell/singleinstance.h"

#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>
#include <filesystem>

#include "platform/prompts.h"
#include "shell/appstate.h"

namespace {

const char kComeToFront[] = "front\n";
constexpr int kAnswerMs = 2000;

// How long a lock of a live program of this host may go unanswered: the time a
// Varnel takes from its lock to its socket.
constexpr int kStartingRounds = 10;
constexpr unsigned long kStartingRoundMs = 200;

// The local socket's name: this user's, one per folder.
QString ServerName(const std::string& appDir) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::weakly_canonical(appDir, ec);
  if (ec) folder = appDir;
  // The same folder by any of its names: no link, no trailing "/".
  std::string path = folder.string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray::fromStdString(path), QCryptographicHash::Sha256).toHex().left(16);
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
  if (!socket.waitForConnected(kAnswerMs)) return false;
  socket.write(kComeToFront);
  const bool told = socket.waitForBytesWritten(kAnswerMs);
  socket.disconnectFromServer();
  return told;
}

SingleInstance::Claim SingleInstance::ClaimFolder() {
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

void SingleInstance::Serve(std::function<void()> comeToFront) {
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, [this, comeToFront] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [socket, comeToFront] {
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
  const std::string host = instance.Holder().host.empty() ? "未知主机" : instance.Holder().host;
  ChoiceRequest question;
  question.text =
      "信息库正在被 " + host + " 上的程序使用。\n\n可以只读打开（不能修改，也不会保存任何内容），或者退出。";
  question.title = kTitleMorv;
  question.icon = MsgIcon::Warning;
  question.buttons = {"只读打开", "退出"};
  question.defaultButton = question.escapeButton = 1;
  if (GetPrompts().Choose(question) != 0) return false;
  App().ReadOnly = true;
  return true;
}

void ComeToFront(QWidget& window) {
  if (window.isMinimized()) window.showMaximized();
  window.raise();
  window.activateWindow();
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->raise();
    modal->activateWindow();
  }
  QApplication::alert(&window);
}
