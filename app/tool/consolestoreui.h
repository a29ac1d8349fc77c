// The store's windows on the console: no progress output (standard output carries
// only the command's result), the password read as one line from standard input,
// and the header's progress count kept for the dump.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/storefile.h"

class ConsoleStoreUi : public StoreUi {
 public:
  ConsoleStoreUi() { SetStoreUi(this); }
  ~ConsoleStoreUi() override { SetStoreUi(nullptr); }
  ConsoleStoreUi(const ConsoleStoreUi&) = delete;
  ConsoleStoreUi& operator=(const ConsoleStoreUi&) = delete;

  // The progress count of the last header read, none when it carried none. A load
  // begins the progress indicator only for a header with a count, at that count.
  std::optional<int32_t> headerCount;

  void ProgressBegin(const std::string& label, int maximum) override;
  void ProgressLabel(const std::string&) override {}
  void ProgressShow() override {}
  void ProgressStep() override {}
  void ProgressEnd() override {}
  bool AskPassword(std::string& typed) override;
  void WrongPassword() override;
};
