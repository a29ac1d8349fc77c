// The store's windows in Varnel: TFrmProgress for the progress and TFrmPwd for
// the password of a store file, the latter run through the prompts seam.
#pragma once

#include <memory>

#include "store/storefile.h"

class TFrmProgress;

class QtStoreUi : public StoreUi {
 public:
  QtStoreUi();
  ~QtStoreUi() override;

  void ProgressBegin(const std::string& label, int maximum) override;
  void ProgressLabel(const std::string& label) override;
  void ProgressShow() override;
  void ProgressStep() override;
  void ProgressEnd() override;
  bool AskPassword(std::string& typed) override;
  void WrongPassword() override;

  // The current progress window, null while no store operation shows one.
  TFrmProgress* Progress() const { return progress_.get(); }

 private:
  std::unique_ptr<TFrmProgress> progress_;
};
