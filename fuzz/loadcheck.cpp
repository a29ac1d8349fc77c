#include "loadcheck.h"

#include "store/objstream.h"
#include "store/records.h"
#include "store/storefile.h"

namespace {

// Answers every password prompt with "pw" and counts progress steps.
class FixedAnswerUi : public StoreUi {
 public:
  FixedAnswerUi() { SetStoreUi(this); }
  ~FixedAnswerUi() override { SetStoreUi(nullptr); }
  void ProgressBegin(const std::string&, int maximum) override {
    maximum_ = maximum;
    steps_ = 0;
  }
  void ProgressLabel(const std::string&) override {}
  void ProgressShow() override {}
  void ProgressStep() override { ++steps_; }
  void ProgressEnd() override {}
  bool AskPassword(std::string& typed) override {
    typed = "pw";
    return true;
  }
  void WrongPassword() override {}
  bool StepsWithinMaximum() const { return steps_ <= maximum_ || steps_ == 0; }

 private:
  int maximum_ = 0;
  int steps_ = 0;
};

// The stream SaveFile would compress for the list, or empty with `error` set.
std::string StreamOf(const tvrlist& list, std::string& error) {
  ByteWriter out;
  WriteHead(list, out, kDefaultProgressMax);
  if (!WriteBody(&list, out, &error)) return {};
  return std::move(out.bytes());
}

}  // namespace

std::string CheckStoreBytes(std::string_view bytes) {
  RegisterRecordClasses();
  FixedAnswerUi ui;
  tvrlist list;
  try {
    if (!LoadFromBytes(list, std::string(bytes), true)) return {};
  } catch (const StoreError&) {
    return {};
  }
  if (!ui.StepsWithinMaximum()) return "progress advanced past its maximum";

  std::string error;
  const std::string first = StreamOf(list, error);
  if (first.empty()) return "a loaded list cannot be written: " + error;
  tvrlist again;
  try {
    if (!LoadFromBytes(again, first, false)) return "a written list was refused on reading";
  } catch (const StoreError& e) {
    return std::string("a written list fails to read: ") + e.what();
  }
  if (StreamOf(again, error) != first) return "a written list reads back differently";
  return {};
}
