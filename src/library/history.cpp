/*
 * Keeps the undo history: steps of recorded changes, a position that splits made steps from undone
 * ones, and the saved position with any branch cut off from it. StepScope opens a step only in its
 * outermost instance and closes it in its destructor. End adds a counter change, drops a step with
 * no visible change and cuts the redo list. Undo and Redo run one step's changes backward or
 * forward and mark the library modified. RevertToSaved walks to the saved state and then clears.
 * Files moved aside wait in a held folder named by process id and count.
 */
#include "library/history.h"

#include <unistd.h>

#include <atomic>

#include "library/changes.h"
#include "library/library.h"
#include "platform/fsops.h"

namespace {

constexpr const char* kHeldPrefix = ".undo-";

// Removes the held folders below binFolder that `which` picks. Best effort: a stale
// one left over is tried again at the next start.
template <class Which>
void RemoveHeldFoldersWhere(const std::string& binFolder, Which which) {
  for (const std::string& name : FolderEntries(binFolder))
    if (name.rfind(kHeldPrefix, 0) == 0 && which(name)) (void)DeleteFolderTree(binFolder + name);
}

// Held folders of histories whose process was killed: nothing can undo into them.
void RemoveStaleHeldFolders(const std::string& binFolder) {
  RemoveHeldFoldersWhere(binFolder, [](const std::string& name) { return NamedByEndedProcess(name, kHeldPrefix); });
}

std::string NewHeldFolder(const std::string& binFolder) {
  static std::atomic<int> count{0};
  // Example: ".undo-4120-2/" for the second history of process 4120, so two histories of one
  // process never share a folder.
  return binFolder + kHeldPrefix + std::to_string(getpid()) + "-" + std::to_string(++count) + "/";
}

}  // namespace

struct History::Step {
  std::string caption;
  CounterState counterBefore;
  std::vector<std::unique_ptr<Change>> changes;
};

History::History(const std::string& binFolder) : heldFolder_(NewHeldFolder(binFolder)) {
  RemoveStaleHeldFolders(binFolder);
}

History::~History() {
  // The listener is dropped first, so the Tell inside Clear calls nothing while the history is
  // being destroyed.
  listener_ = nullptr;
  Clear();
}

std::string History::UndoCaption() const { return CanUndo() ? steps_[done_ - 1]->caption : std::string(); }

std::string History::RedoCaption() const { return CanRedo() ? steps_[done_]->caption : std::string(); }

namespace {

TCodeOb* UndoChanges(Library& lib, const std::vector<std::unique_ptr<Change>>& changes) {
  TCodeOb* shown = nullptr;
  // The last change is undone first, so each Undo sees the library as that change left it. The
  // record shown is the one from the earliest change that answers one.
  for (auto it = changes.rbegin(); it != changes.rend(); ++it)
    if (TCodeOb* record = (*it)->Undo(lib)) shown = record;
  return shown;
}

TCodeOb* RedoChanges(Library& lib, const std::vector<std::unique_ptr<Change>>& changes) {
  TCodeOb* shown = nullptr;
  // Here the record shown is the one from the latest change that answers one.
  for (const auto& change : changes)
    if (TCodeOb* record = change->Redo(lib)) shown = record;
  return shown;
}

}  // namespace

TCodeOb* History::Undo(Library& lib) {
  // Nothing is undone while a step is recording, because the open step's changes assume the
  // library as it now stands.
  if (!CanUndo() || Recording()) return nullptr;
  TCodeOb* shown = UndoChanges(lib, steps_[--done_]->changes);
  lib.MarkModified();
  Tell();
  return shown;
}

TCodeOb* History::Redo(Library& lib) {
  if (!CanRedo() || Recording()) return nullptr;
  TCodeOb* shown = RedoChanges(lib, steps_[done_++]->changes);
  lib.MarkModified();
  Tell();
  return shown;
}

void History::MarkSaved() {
  saved_ = done_;
  savedBranch_.clear();
}

void History::RevertToSaved(Library& lib) {
  if (Recording()) return;
  while (done_ > saved_) UndoChanges(lib, steps_[--done_]->changes);
  while (done_ < saved_) RedoChanges(lib, steps_[done_++]->changes);
  // Steps cut off while the save lay on them are made again after steps_[0, saved_), in the order
  // End stored them.
  for (const auto& step : savedBranch_) RedoChanges(lib, step->changes);
  Clear();
}

void History::Clear() {
  steps_.clear();
  savedBranch_.clear();
  pending_.clear();
  done_ = 0;
  saved_ = 0;
  // Best effort: what stays is removed as stale once this process has ended.
  if (heldCount_ > 0) (void)DeleteFolderTree(heldFolder_);
  heldCount_ = 0;
  Tell();
}

// Paths are numbered 1, 2, and so on; Clear deletes the folder only when heldCount_ shows a path
// was handed out.
std::string History::HeldPath() { return heldFolder_ + std::to_string(++heldCount_); }

void History::Record(std::unique_ptr<Change> change) {
  // Inside a step the change joins it. Outside one, a visible change is dropped, and only unseen
  // ones wait in pending_.
  if (open_)
    open_->changes.push_back(std::move(change));
  else if (!change->Visible())
    pending_.push_back(std::move(change));
}

void History::Begin(Library& lib, std::string caption) {
  open_ = std::make_unique<Step>();
  open_->caption = std::move(caption);
  // Waiting unseen changes come first in the step, so undo reverts them last.
  open_->changes = std::move(pending_);
  pending_.clear();
  open_->counterBefore = CounterOf(lib);
}

void History::End(Library& lib) {
  std::unique_ptr<Step> step = std::move(open_);
  // A null from CounterChange is popped right away, so no step holds a null change.
  step->changes.push_back(CounterChange(lib, step->counterBefore));
  if (!step->changes.back()) step->changes.pop_back();
  bool visible = false;
  for (const auto& change : step->changes) visible = visible || change->Visible();
  // A step of unseen changes only is dropped whole: the redo list and the saved position stay as
  // they were.
  if (!visible) return;
  // A new step ends the way back to the undone ones; those that lead to the saved
  // state are kept for a discard.
  if (done_ < saved_) {
    // Example: done_ 2, saved_ 4, savedBranch_ {S}: the new branch is steps 2, 3, then S, and
    // saved_ becomes 2.
    std::vector<std::unique_ptr<Step>> branch;
    for (size_t i = done_; i < saved_; ++i) branch.push_back(std::move(steps_[i]));
    for (auto& later : savedBranch_) branch.push_back(std::move(later));
    savedBranch_ = std::move(branch);
    saved_ = done_;
  }
  // Undone steps that were not moved into the branch are destroyed here.
  steps_.resize(done_);
  steps_.push_back(std::move(step));
  done_ = steps_.size();
  Tell();
}

// outer_ is true only when no step is recording, so a nested scope neither begins nor ends one.
StepScope::StepScope(Library& lib, std::string caption) : lib_(lib), outer_(!lib.Steps().Recording()) {
  if (outer_) lib_.Steps().Begin(lib_, std::move(caption));
}

StepScope::~StepScope() {
  if (outer_) lib_.Steps().End(lib_);
}

void RemoveHeldFolders(const std::string& binFolder) {
  RemoveHeldFoldersWhere(binFolder, [](const std::string&) { return true; });
}

std::string Quoted(const std::string& name) { return "「" + name + "」"; }
