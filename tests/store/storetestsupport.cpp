/*
 * Implements the recording store UI: each callback appends an event string, progress steps are
 * checked against the last maximum, and password prompts pop scripted answers, failing the test
 * when none is left.
 */
#include "storetestsupport.h"

#include <algorithm>

void RecordingStoreUi::ProgressBegin(const std::string& label, int max) {
  events.push_back("begin " + std::to_string(max) + " " + label);
  steps = 0;
  maximum = max;
}

void RecordingStoreUi::ProgressStep() {
  events.push_back("step");
  ++steps;
  EXPECT_LE(steps, maximum) << "progress advanced past its maximum";
}

bool RecordingStoreUi::AskPassword(std::string& typed) {
  events.push_back("ask");
  if (answers.empty()) {
    ADD_FAILURE() << "password prompt not expected";
    return false;
  }
  std::optional<std::string> a = answers.front();
  answers.pop_front();
  // A nullopt answer acts as Cancel, leaving typed untouched.
  if (!a) return false;
  typed = *a;
  return true;
}

int RecordingStoreUi::Count(const std::string& event) const {
  return static_cast<int>(std::count(events.begin(), events.end(), event));
}
