// The recycle bin window TRecycleBinFrm: lists what a bin holds (name, where it was,
// when, how many documents) with 还原, 彻底删除 and 清空回收站. The same window
// serves the open library's bin of nodes and the ledger's bin of libraries; what the
// buttons do is the BinActions given to it. Destroying asks first, saying how many
// items and documents go.
#pragma once

#include <QDialog>
#include <QIcon>
#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;

struct BinRow {
  std::string id;
  std::string name;
  std::string from;     // where it was
  std::string deleted;  // when
  int documents = 0;
  QIcon icon;
};

class BinActions {
 public:
  virtual ~BinActions() = default;
  virtual std::vector<BinRow> Rows() = 0;
  virtual void Restore(const std::string& id) = 0;
  virtual void Purge(const std::string& id) = 0;
  virtual void Empty() = 0;
};

class TRecycleBinFrm : public QDialog {
  Q_OBJECT
 public:
  TRecycleBinFrm(const std::string& title, BinActions& actions, QWidget* parent = nullptr);

  QTreeWidget* BinList;
  QPushButton* btnRestore;  // "还原"
  QPushButton* btnPurge;    // "彻底删除"
  QPushButton* btnEmpty;    // "清空回收站"
  QPushButton* btnClose;    // "关闭"

  void RefreshList();
  void btnRestoreClick();
  void btnPurgeClick();
  void btnEmptyClick();

 private:
  // The selected row, null when none.
  const BinRow* Selected() const;
  void UpdateButtons();
  BinActions& actions_;
  std::vector<BinRow> rows_;
};
