// The main frame of the window benchmarks: it tells when the work one status panel
// reports (the search index's, the reading of scans) began and ended.
#pragma once

#include <string>

#include "shell/appstate.h"

class PanelWatch : public MainFrame {
 public:
  explicit PanelWatch(int panel) : panel_(panel) {}
  void SetStatusText(int panel, const std::string& text) override {
    if (panel != panel_) return;
    if (!text.empty()) started = true;
    if (text.empty() && started) done = true;
  }
  void SetStatusPanelWidth(int, int) override {}
  void ShowHint(const std::string&) override {}
  void WorkspaceItemEnabled(const std::string&, bool) override {}
  void WorkspaceItemCaption(const std::string&, const std::string&) override {}
  bool started = false, done = false;

 private:
  int panel_;
};
