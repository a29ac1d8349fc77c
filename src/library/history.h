// The undo history of the open library. Every command on the library is one step:
// the changes it made, in order (changes.h). Undo reverts a step's changes last
// first, redo makes them again first to last. A change keeps only what it touched
// (a record it took out, a file it moved aside), so a step costs what its command
// changed, never the size of the library.
//
// Undo and redo go strictly back and forth along the steps, so when a change is
// reverted the library is exactly as the change left it: lists, indices and
// records a change names are the ones it saw.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Library;
class TCodeOb;

class Change {
 public:
  virtual ~Change() = default;
  // Each answers the record to show afterwards, null for none.
  virtual TCodeOb* Undo(Library& lib) = 0;
  virtual TCodeOb* Redo(Library& lib) = 0;
  // False for a change nobody sees (a folder given an empty child list): a step of
  // such changes only is not worth an undo.
  virtual bool Visible() const { return true; }
};

class History {
 public:
  // Files moved aside for undo or redo wait in a folder of this history below
  // binFolder, made when first needed and removed with everything in it when the
  // history ends. Such folders left by a killed program are removed here.
  explicit History(const std::string& binFolder);
  ~History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  bool CanUndo() const { return done_ > 0; }
  // How many steps are made (the undone ones not counted).
  size_t Position() const { return done_; }
  bool CanRedo() const { return done_ < steps_.size(); }
  // The name of the step undo or redo would take ("删除「合同」"), empty when none.
  std::string UndoCaption() const;
  std::string RedoCaption() const;

  // Reverts the last step or makes the next one again; the record to show (null for
  // none). Nothing happens when there is no such step.
  TCodeOb* Undo(Library& lib);
  TCodeOb* Redo(Library& lib);
  // Forgets every step (what was moved aside for them goes too). The library as it
  // stands becomes the state a discard comes back to.
  void Clear();

  // The library as it stands is the one its file now holds.
  void MarkSaved();
  bool AtSaved() const { return done_ == saved_ && savedBranch_.empty(); }
  // Leaving unsaved changes: walks the records and the document files back (or
  // forward, after an undo past the save) to the last save, then forgets every step.
  void RevertToSaved(Library& lib);

  // Told whenever what undo or redo would do changes, so that a window can show it.
  void SetListener(std::function<void()> listener) { listener_ = std::move(listener); }

  // A new path in the held folder for a file moved aside.
  std::string HeldPath();

  // Recording, for StepScope: changes made between Begin and End form one step.
  // An unseen change made outside any step (a caller giving a folder its child list
  // before the command that fills it) joins the next step.
  bool Recording() const { return open_ != nullptr; }
  void Record(std::unique_ptr<Change> change);

 private:
  friend class StepScope;
  struct Step;
  void Begin(Library& lib, std::string caption);
  void End(Library& lib);

  std::string heldFolder_;
  int heldCount_ = 0;
  std::vector<std::unique_ptr<Step>> steps_;
  size_t done_ = 0;  // steps_[0, done_) are made, the rest undone
  // The saved state: steps_[0, saved_) made, then savedBranch_ made in order. The
  // branch holds steps a new step cut off the redo list while the save lay on them.
  size_t saved_ = 0;
  std::vector<std::unique_ptr<Step>> savedBranch_;
  std::unique_ptr<Step> open_;
  std::vector<std::unique_ptr<Change>> pending_;
  std::function<void()> listener_;
  void Tell() const {
    if (listener_) listener_();
  }
};

// Records every change the library sees while it lives as one step named caption.
// Nested scopes join the outer one.
class StepScope {
 public:
  StepScope(Library& lib, std::string caption);
  ~StepScope();
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;

 private:
  Library& lib_;
  bool outer_;
};

// Removes the held folders of every history below binFolder: a copy of a document
// folder carries none of them.
void RemoveHeldFolders(const std::string& binFolder);

// "「NAME」" around a node's name, as step captions name it.
std::string Quoted(const std::string& name);
