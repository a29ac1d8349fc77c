// The workspace's commands in one table: each row is an item of the tree's context
// menu PmTxt, of the secondary pane's menu pmFs, or of no menu (reached through
// TriggerItem from the main window's menu bar and tool bar, which name the items in
// mainwindow/mainwindowcommands.cpp). A new command is one row here and its handler.
#include <QKeySequence>
#include <QMenu>

#include "shell/pictures.h"
#include "workspace/workspacewindow.h"

// The rows name the window's private handlers: the table is its friend.
struct CommandTable {
  using Handler = void (TTxtFrm::*)();

  enum class Where { PmTxt, PmFs, NoMenu };

  // The state an item takes when a library opens.
  enum class AtOpen {
    On,
    Off,          // until its command's state allows it (paste after a copy, close after an open)
    WithLibrary,  // only with an open library
  };

  struct Row {
    enum Kind { Item, Submenu, EndSubmenu, Separator };
    Kind kind;
    const char* name = "";
    const char* caption = "";
    int image = -1;  // index of the menu pictures, -1 for none
    Handler handler = nullptr;
    Where where = Where::PmTxt;
    // Shown in the menu only: the main window's items carry the working shortcuts.
    const char* shortcut = "";
    bool changesLibrary = false;  // disabled while the library is read-only
    AtOpen atOpen = AtOpen::On;
  };

  static const Row kRows[];
};

namespace {

using CommandRow = CommandTable::Row;
using Handler = CommandTable::Handler;
using Where = CommandTable::Where;
using AtOpen = CommandTable::AtOpen;

constexpr bool kChanges = true;

CommandRow Cmd(const char* name, const char* caption, int image, Handler handler, bool changes = false,
               AtOpen atOpen = AtOpen::On, const char* shortcut = "") {
  return {CommandRow::Item, name, caption, image, handler, Where::PmTxt, shortcut, changes, atOpen};
}
CommandRow Sub(const char* name, const char* caption, int image, bool changes = false) {
  return {CommandRow::Submenu, name, caption, image, nullptr, Where::PmTxt, "", changes};
}
CommandRow EndSub() { return {CommandRow::EndSubmenu}; }
CommandRow Sep(const char* name, Where where = Where::PmTxt) {
  return {CommandRow::Separator, name, "", -1, nullptr, where};
}
CommandRow In(Where where, CommandRow row) {
  row.where = where;
  return row;
}

}  // namespace

// Menu order, top to bottom.
const CommandRow CommandTable::kRows[] = {
    Cmd("N_Undo", "撤销", 34, &TTxtFrm::N_UndoClick, kChanges, AtOpen::On, "Ctrl+Z"),
    Cmd("N_Redo", "重做", 35, &TTxtFrm::N_RedoClick, kChanges, AtOpen::On, "Ctrl+Shift+Z"),
    Sep("N_LineUndo"),
    Cmd("N_AddNode", "新建文件夹", 2, &TTxtFrm::N_AddNodeClick, kChanges),
    Cmd("N_InsertNode", "插入文件夹", 3, &TTxtFrm::N_InsertNodeClick, kChanges),
    Sub("N_ImpDoc", "导入文档", 4, kChanges),
    Cmd("N_AddTxt", "导入文档(新增)", -1, &TTxtFrm::N_AddTxtClick, kChanges),
    Cmd("N_InsertDoc", "导入文档(插入)", -1, &TTxtFrm::N_InsertDocClick, kChanges),
    Cmd("N_BatchImp", "批量导入文档", -1, &TTxtFrm::N_BatchImpClick, kChanges),
    EndSub(),
    Sub("N_ExpDoc", "导出文档", 6),
    Cmd("N_ExpNowDoc", "导出当前文档", -1, &TTxtFrm::N_ExpNowDocClick),
    Cmd("N_ExpFolder", "导出当前文件夹下文档", -1, &TTxtFrm::N_ExpFolderClick),
    Cmd("N_ExpAll", "导出当前所有文档", -1, &TTxtFrm::N_ExpAllClick),
    EndSub(),
    Sep("N8"),
    Sub("N_NewBlank", "新建空文档", -1, kChanges),
    Cmd("N_NewBlankWord", "新增空 Word 文档", -1, &TTxtFrm::N_NewBlankWordClick, kChanges),
    Cmd("N_NewBlankXLS", "新增空 Excel 文档", -1, &TTxtFrm::N_NewBlankXLSClick, kChanges),
    EndSub(),
    Sub("N_InsBlank", "插入空文档", -1, kChanges),
    Cmd("N_InsBlankWord", "插入空 Word  文档", -1, &TTxtFrm::N_InsBlankWordClick, kChanges),
    Cmd("N_InsBlankExcel", "插入空 Excel 文档", -1, &TTxtFrm::N_InsBlankExcelClick, kChanges),
    EndSub(),
    Sep("N_Line1"),
    Cmd("N_EditName", "修改名称", 9, &TTxtFrm::N_EditNameClick, kChanges),
    Cmd("N_ModiDoc", "编辑文档", 13, &TTxtFrm::N_ModiDocClick, kChanges),
    // Leaves the records alone; in a read-only library its window writes nothing into
    // the document folder.
    Cmd("N_Versions", "历史版本...", -1, &TTxtFrm::N_VersionsClick, false, AtOpen::WithLibrary, "Ctrl+H"),
    Sep("N_Line2"),
    Cmd("N_Copy", "复制", 10, &TTxtFrm::N_CopyClick),
    Cmd("N_Paste", "粘贴", 12, &TTxtFrm::N_PasteClick, kChanges, AtOpen::Off),
    Cmd("N_DleNode", "删除", 14, &TTxtFrm::N_DleNodeClick, kChanges),
    Sep("N_Line3"),
    Cmd("N_MoveUp", "节点上移", 29, &TTxtFrm::N_MoveUpClick, kChanges),
    Cmd("N_MoveDown", "节点下移", 30, &TTxtFrm::N_MoveDownClick, kChanges),
    Sep("N6"),
    Cmd("N_FullExpand", "展开所有目录", 18, &TTxtFrm::N_FullExpandClick),
    Cmd("mm_OneLevel", "展开一级目录", 19, &TTxtFrm::pm_OneLevelClick),
    Cmd("N_FullCollapse", "折叠所有目录", 20, &TTxtFrm::N_FullCollapseClick),
    In(Where::NoMenu, Cmd("N_RecycleBin", "回收站...", 36, &TTxtFrm::N_RecycleBinClick, kChanges, AtOpen::WithLibrary)),
    In(Where::NoMenu,
       Cmd("N_CheckLibrary", "检查信息库...", -1, &TTxtFrm::N_CheckLibraryClick, false, AtOpen::WithLibrary)),
    // Its window disables what would change a read-only library.
    In(Where::NoMenu,
       Cmd("N_LibraryHistory", "信息库历史...", -1, &TTxtFrm::N_LibraryHistoryClick, false, AtOpen::WithLibrary)),
    In(Where::NoMenu,
       Cmd("N_SyncConflicts", "同步冲突...", -1, &TTxtFrm::N_SyncConflictsClick, false, AtOpen::WithLibrary)),
    In(Where::NoMenu,
       Cmd("N_CloseLibrary", "关闭信息库", -1, &TTxtFrm::N_CloseLibraryClick, false, AtOpen::WithLibrary)),
    In(Where::NoMenu, Cmd("N_Search", "搜索...", -1, &TTxtFrm::N_SearchClick)),
    In(Where::PmFs, Cmd("N_OpenFS", "打开附属信息库", -1, &TTxtFrm::N_OpenFSClick)),
    Sep("N10", Where::PmFs),
    In(Where::PmFs, Cmd("N_CloseFS", "关闭附属信息库", -1, &TTxtFrm::N_CloseFSClick, false, AtOpen::Off)),
};

namespace {

const CommandRow* RowOf(const std::string& itemName) {
  for (const CommandRow& row : CommandTable::kRows)
    if (row.kind != CommandRow::EndSubmenu && itemName == row.name) return &row;
  return nullptr;
}

}  // namespace

bool ChangesLibrary(const std::string& itemName) {
  const CommandRow* row = RowOf(itemName);
  return row && row->changesLibrary;
}

void TTxtFrm::CreateMenus() {
  PmTxt = new QMenu(this);
  PmTxt->setObjectName("PmTxt");
  pmFs = new QMenu(this);
  pmFs->setObjectName("pmFs");
  QMenu* submenu = nullptr;
  for (const CommandRow& row : CommandTable::kRows) {
    QMenu* menu = submenu ? submenu : row.where == Where::PmTxt ? PmTxt : row.where == Where::PmFs ? pmFs : nullptr;
    QAction* item = nullptr;
    switch (row.kind) {
      case CommandRow::EndSubmenu:
        submenu = nullptr;
        continue;
      case CommandRow::Submenu:
        submenu = menu->addMenu(QString::fromUtf8(row.caption));
        submenu->setObjectName(row.name);
        item = submenu->menuAction();
        break;
      case CommandRow::Separator:
        item = menu->addSeparator();
        break;
      case CommandRow::Item: {
        const QString caption = QString::fromUtf8(row.caption);
        // An item of no menu is reached through TriggerItem alone.
        item = menu ? menu->addAction(caption) : new QAction(caption, this);
        const Handler handler = row.handler;
        connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        if (*row.shortcut) {
          item->setShortcut(QKeySequence(row.shortcut));
          item->setShortcutContext(Qt::WidgetShortcut);
        }
        if (row.atOpen == AtOpen::Off) item->setEnabled(false);
        break;
      }
    }
    item->setObjectName(row.name);
    if (row.image >= 0) item->setIcon(MenuImage(row.image));
    items_[row.name] = item;
  }
}

void TTxtFrm::EnableItemsAtOpen() {
  for (const CommandRow& row : CommandTable::kRows) {
    if (row.kind == CommandRow::EndSubmenu || row.kind == CommandRow::Separator) continue;
    if (!row.changesLibrary && row.atOpen != AtOpen::WithLibrary) continue;
    SetItemEnabled(row.name, row.atOpen == AtOpen::On || (row.atOpen == AtOpen::WithLibrary && Lib() != nullptr));
  }
}

QAction* TTxtFrm::Item(const std::string& itemName) const {
  auto it = items_.find(itemName);
  return it == items_.end() ? nullptr : it->second;
}

void TTxtFrm::SetItemEnabled(const std::string& itemName, bool enabled) {
  if (ReadOnlyLibrary() && ChangesLibrary(itemName)) enabled = false;
  Item(itemName)->setEnabled(enabled);
  if (App().MainFrm) App().MainFrm->WorkspaceItemEnabled(itemName, enabled);
}

void TTxtFrm::SetItemCaption(const std::string& itemName, const std::string& caption) {
  Item(itemName)->setText(QString::fromStdString(caption));
  if (App().MainFrm) App().MainFrm->WorkspaceItemCaption(itemName, caption);
}

bool TTxtFrm::TriggerItem(const std::string& itemName) {
  QAction* item = Item(itemName);
  if (!item || !item->isEnabled() || item->isSeparator() || item->menu()) return false;
  item->trigger();
  return true;
}

bool TTxtFrm::IsItemEnabled(const std::string& itemName) const {
  QAction* item = Item(itemName);
  return item && item->isEnabled();
}
