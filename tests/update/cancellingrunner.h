// A transfer runner for the core tests: runs each transfer in place, and cancels the
// download of the given number (counted from 1) before its transfer begins or after
// it has ended.
#pragma once

#include "update/downfile.h"

class CancellingRunner : public TTransferRunner {
 public:
  enum When { Before, After };
  explicit CancellingRunner(int which, When when = Before) : which_(which), when_(when) {}

  void Run(TDownFile& downFile, const std::string&, const std::function<void()>& transfer) override {
    const bool cancel = ++runs == which_;
    if (cancel && when_ == Before) downFile.Cancel();
    transfer();
    if (cancel && when_ == After) downFile.Cancel();
  }

  int runs = 0;

 private:
  int which_;
  When when_;
};
