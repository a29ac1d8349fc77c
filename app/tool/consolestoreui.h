// The store's windows on the console: no progress output (standard output carries
// only the command's result) and the password read as one line from standard input.
#pragma once

#include <string>

#include "store/storefile.h"

class ConsoleStoreUi : public StoreUi {
 public:
  ConsoleStoreUi() { SetStoreUi(this); }
  ~ConsoleStoreUi() override { SetStoreUi(nullptr); }
  ConsoleStoreUi(const ConsoleStoreUi&) = delete;
  ConsoleStoreUi& operator=(const ConsoleStoreUi&) = delete;

  void ProgressBegin(const std::string&, int) override {}
  void ProgressLabel(const std::string&) override {}
  void ProgressShow() override {}
  void ProgressStep() override {}
  void ProgressEnd() override {}
  bool AskPassword(std::string& typed) override;
  void WrongPassword() override;
};
