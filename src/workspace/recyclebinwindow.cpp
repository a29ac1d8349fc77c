// The open library's recycle bin in its window: restore puts a node back into the
// tree (as one step of the history), purge and empty destroy.
#include "library/recyclebin.h"
#include "shell/binwindow.h"
#include "shell/modal.h"
#include "workspace/workspacewindow.h"

namespace {

class LibraryBinActions : public BinActions {
 public:
  LibraryBinActions(TTxtFrm& window, Library& lib) : window_(window), lib_(lib) {}

  std::vector<BinRow> Rows() override {
    std::vector<BinRow> rows;
    for (const BinItem& item : ListBin(lib_)) {
      TreeImages& images = window_.Images();
      rows.push_back({item.id, item.name, item.path, item.deleted, item.documents,
                      images.Icon(images.IndexOf(item.kind, item.text))});
    }
    return rows;
  }
  void Restore(const std::string& id) override {
    if (TCodeOb* restored = RestoreFromBin(lib_, id)) window_.ShowRecord(restored);
  }
  void Purge(const std::string& id) override {
    if (!PurgeFromBin(lib_, id)) TellNotRemoved();
  }
  void Empty() override {
    if (!EmptyBin(lib_)) TellNotRemoved();
  }

 private:
  void TellNotRemoved() const {
    ShowMessage("回收站中有文件无法删除：\n" + lib_.BinFolder(), kTitleMorv, MsgIcon::Error);
  }
  TTxtFrm& window_;
  Library& lib_;
};

}  // namespace

void TTxtFrm::N_RecycleBinClick() {
  if (!Lib()) return;
  LibraryBinActions actions(*this, *Lib());
  TRecycleBinFrm window("回收站 - " + Lib()->Name(), actions, this);
  ExecDialog(window, "TRecycleBinFrm");
}
