// The progress indicator of the store operation that is running (at most one):
// begun by SaveFile and by a header that carries a progress count, advanced by
// the stream reader and writer, never past its maximum.
#pragma once

#include <string>

class StoreProgress {
 public:
  StoreProgress() = default;
  ~StoreProgress() { End(); }
  StoreProgress(const StoreProgress&) = delete;
  StoreProgress& operator=(const StoreProgress&) = delete;

  // Creates the (hidden) window through the store UI and makes it current.
  void Begin(const std::string& label, int maximum);
  void Label(const std::string& label);
  void Show();
  // Releases the window; nothing is current afterwards.
  void End();
  bool Active() const { return active_; }

 private:
  bool active_ = false;
};

// One step of the current indicator; nothing when none is current or it is full.
void AdvanceStoreProgress();
