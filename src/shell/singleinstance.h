// One Varnel per application folder. The first Varnel started on a folder takes the
// folder's lock (platform/folderlock.h) and answers on a local socket named after the
// folder; a Varnel started later on the same folder reaches it there, asks it to come
// to the front and ends without writing anything. A folder whose lock names a program
// that does not answer (on another machine that shares the folder, or whose lock a
// file synchroniser brought over) may be opened read-only, taken over, or left; a lock
// of another machine that arrives while this program runs is told as it comes.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "platform/folderlock.h"

class QLocalServer;
class QWidget;

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  enum class Claim {
    First,          // this program holds the folder (or no lock can be made there)
    Running,        // another Varnel of the folder answered and comes to the front
    HeldElsewhere,  // Holder() holds the folder and does not answer
  };

  explicit SingleInstance(std::string appDir, QObject* parent = nullptr);
  ~SingleInstance() override;  // releases the lock

  Claim ClaimFolder();
  const LockHolder& Holder() const { return holder_; }
  // Answers the Varnels started later on the folder: each calls comeToFront.
  void Serve(std::function<void()> comeToFront);
  // Makes this program the folder's holder, whoever held it.
  bool TakeOver();
  // The program the folder's lock names now, when that is not this one (a lock a file
  // synchroniser brought from another machine); none otherwise.
  std::optional<LockHolder> OtherHolder() const;
  // Looks at the lock every few seconds while this program holds the folder and calls
  // arrived once for each other holder that appears there.
  void WatchLock(std::function<void(const LockHolder&)> arrived);

 private:
  bool AskRunningToComeToFront() const;

  std::string appDir_;
  LockHolder holder_;
  bool locked_ = false;
  QLocalServer* server_ = nullptr;
};

// The start of Varnel on its folder. False when this program is to end: another
// Varnel of the folder came to the front, or the folder is held elsewhere and the user
// chose to leave; a user who chose to open it read-only finds App().ReadOnly set.
bool StartOnFolder(SingleInstance& instance);

// Another machine's lock arrived while this program holds the folder: the user takes
// the folder over, or this program goes on read-only (AppState::BecomeReadOnly).
void LockArrivedFromElsewhere(SingleInstance& instance, const LockHolder& holder);

// "HOST 上的程序（自 2026-12-16 10:30 起）": who holds the folder, and since when when
// the lock tells.
std::string HolderText(const LockHolder& holder);

// Shows the window (and the modal window over it) in front of the others.
void ComeToFront(QWidget& window);
