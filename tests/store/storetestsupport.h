// Shared pieces of the store tests: a store UI that records what was asked and
// answers the password prompt from a script, beside the files of testfiles.h.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "store/storefile.h"
#include "testfiles.h"

class RecordingStoreUi : public StoreUi {
 public:
  RecordingStoreUi() { SetStoreUi(this); }
  ~RecordingStoreUi() override { SetStoreUi(nullptr); }

  // Answers of the password prompt, in order: the typed text, or nullopt for Cancel.
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> events;  // "begin <max> <label>", "label <l>", "show", "step", "end", "ask", "wrong"
  int steps = 0;
  int maximum = 0;

  void ProgressBegin(const std::string& label, int max) override;
  void ProgressLabel(const std::string& label) override { events.push_back("label " + label); }
  void ProgressShow() override { events.push_back("show"); }
  void ProgressStep() override;
  void ProgressEnd() override { events.push_back("end"); }
  bool AskPassword(std::string& typed) override;
  void WrongPassword() override { events.push_back("wrong"); }
  int Count(const std::string& event) const;
};
