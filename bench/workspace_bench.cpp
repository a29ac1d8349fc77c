// Workspace benchmark: libraries of 100,000 and 1,000,000 nodes (top-level folders
// of 20 folders of 20 documents, Chinese names), in the real workspace window on
// the offscreen platform.
//
//   load  = LoadFile of the library file alone
//   open  = Library::Load, then the workspace window made on it (its tree built into
//           the view) and laid out, less the same window made on an empty
//           library (printed apart), divided by load                 target <= 1.2
//   move  = one "节点上移" (records changed, then the view), divided by
//           load                                                     target <= 0.05
//   undo  = "撤销" of that move (records back, then the view),
//           divided by move                                          target <= 1.0
//
// Each figure is the median of several runs.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "library/library.h"
#include "platform/fsops.h"
#include "shell/appstate.h"
#include "store/records.h"
#include "store/storefile.h"
#include "workspace/workspacewindow.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kName = "基准库";

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::unique_ptr<TCodeList> MakeLibrary(int nodes) {
  auto lib = std::make_unique<TCodeList>();
  int made = 0;
  int32_t id = 1;
  for (int top = 1; made < nodes; ++top) {
    TCodeOb& folder = AddNode(*lib, "资料分类" + std::to_string(top), 0, DtFolder);
    ++made;
    for (int sub = 1; sub <= 20 && made < nodes; ++sub) {
      TCodeOb& inner = AddNode(*folder.ChildList, "子目录" + std::to_string(sub), 0, DtFolder);
      ++made;
      for (int doc = 1; doc <= 20 && made < nodes; ++doc, ++made, ++id)
        AddNode(*inner.ChildList, "合同文档" + std::to_string(id), id, doc % 4 ? DtDoc : DtXls);
    }
  }
  return lib;
}

// The workspace window on the open library, laid out, as the ledger opens it.
TTxtFrm* OpenWindow() {
  auto* frm = new TTxtFrm(App().CurLib.get());
  frm->resize(1000, 700);
  frm->show();
  QApplication::processEvents();
  return frm;
}

// Runs events until the search's walk over the records, begun by the opening, is
// done: its steps run between events and would fall into what is timed next.
void LetTheSearchWalkEnd(TTxtFrm* frm) {
  const auto* slices = frm->findChild<QTimer*>("SearchSlices");
  while (slices && slices->isActive()) QApplication::processEvents();
}

TMyTreeView* Tree(TTxtFrm* frm) { return frm->findChild<TMyTreeView*>("MTV"); }

// Runs a workspace command as its menu item does, and lets the view catch up.
void Trigger(TTxtFrm* frm, const char* item) {
  if (!frm->TriggerItem(item)) {
    std::fprintf(stderr, "the command %s did not run\n", item);
    std::exit(1);
  }
  QApplication::processEvents();
}

// Closes the window, which releases the open library unsaved.
void CloseWindow(TTxtFrm* frm) {
  App().SaveOnClose = false;
  frm->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Run(int nodes, int rounds) {
  AppState& app = App();
  const std::string file = LibraryFile(kName);
  {
    std::unique_ptr<TCodeList> lib = MakeLibrary(nodes);
    if (!SaveFile(*lib, file, kProgressMax, false)) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      std::exit(1);
    }
  }
  // Each timed step starts with no window and no library in memory; the steps
  // take turns going first, so that what the allocator keeps from the step
  // before weighs on all alike.
  std::vector<double> load, window, opened, move, undo;
  const auto timeLoad = [&] {
    TCodeList list;
    const auto from = Clock::now();
    LoadFile(list, file, false);
    load.push_back(Seconds(from));
  };
  const auto timeWindow = [&] {
    const auto from = Clock::now();
    app.CurLib = std::make_unique<Library>(kName, DataDir(), std::make_unique<TCodeList>());
    TTxtFrm* frm = OpenWindow();
    window.push_back(Seconds(from));
    CloseWindow(frm);
  };
  const auto timeOpenAndMove = [&] {
    auto from = Clock::now();
    app.CurLib = Library::Load(kName, DataDir(), false);
    TTxtFrm* frm = OpenWindow();
    opened.push_back(Seconds(from));
    LetTheSearchWalkEnd(frm);
    // Move the second top-level folder up.
    Tree(frm)->Items().GetFirstNode()->Item(1)->SetSelected(true);
    QApplication::processEvents();
    from = Clock::now();
    Trigger(frm, "N_MoveUp");
    move.push_back(Seconds(from));
    from = Clock::now();
    Trigger(frm, "N_Undo");
    undo.push_back(Seconds(from));
    CloseWindow(frm);
  };
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      timeLoad();
      timeWindow();
      timeOpenAndMove();
    } else {
      timeOpenAndMove();
      timeWindow();
      timeLoad();
    }
  }
  app.CurLib = Library::Load(kName, DataDir(), false);
  TTxtFrm* frm = OpenWindow();
  // For information: every node built and opened in the view at once.
  auto t = Clock::now();
  Tree(frm)->Items().BuildAll();
  const double buildAll = Seconds(t);
  t = Clock::now();
  Trigger(frm, "N_FullExpand");
  const double expandAll = Seconds(t);
  CloseWindow(frm);
  const double l = Median(load);
  const double open = Median(opened) - Median(window);
  std::printf(
      "%9d nodes: load %8.1f ms | open %8.1f ms = %.3f x load (target <= 1.2) | move-up %7.2f ms = %.4f x load "
      "(target <= 0.05)\n"
      "%16s undo of the move %7.2f ms = %.3f x move (target <= 1.0)\n"
      "%16s the window itself %.1f ms; every node built %.1f ms, then \"展开所有目录\" %.1f ms\n",
      nodes, l * 1e3, open * 1e3, open / l, Median(move) * 1e3, Median(move) / l, "", Median(undo) * 1e3,
      Median(undo) / Median(move), "", Median(window) * 1e3, buildAll * 1e3, expandAll * 1e3);
  std::fflush(stdout);
  (void)DeleteFilePath(file);  // best effort: the benchmark's own scratch file
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  RegisterRecordClasses();
  std::string pattern = (std::filesystem::temp_directory_path() / "pellico-wsbench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  AppState& app = App();
  app.AppDir = pattern + "/";
  MakeFolder(DataDir());
  app.GcList = std::make_unique<Catalogue>(Folders(), std::make_unique<TGcList>());
  app.GcList->Add(kName);
  Run(100000, 8);
  Run(1000000, 6);
  app.Reset();
  std::filesystem::remove_all(pattern);
  return 0;
}
