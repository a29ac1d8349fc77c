// A store UI (store/storefile.h) for reading a library without the program's
// windows: the password prompt is answered with a password given beforehand, and
// progress goes nowhere. Installed for a thread with ThreadStoreUi.
#pragma once

#include <optional>
#include <string>

#include "store/storefile.h"

class GivenPassword : public StoreUi {
 public:
  // None: every prompt is refused.
  explicit GivenPassword(std::optional<std::string> password) : password_(std::move(password)) {}
  void ProgressBegin(const std::string&, int) override {}
  void ProgressLabel(const std::string&) override {}
  void ProgressShow() override {}
  void ProgressStep() override {}
  void ProgressEnd() override {}
  bool AskPassword(std::string& typed) override;
  void WrongPassword() override {}
  // Whether a prompt came.
  bool asked = false;

 private:
  std::optional<std::string> password_;
};
