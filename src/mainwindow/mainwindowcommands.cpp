// The menu bar and the tool bar of the main window, each laid out from one table.
// An item either runs a command of the main window or forwards its click to the
// workspace window's item of the given name, so the menu bar, the tool bar and the
// tree's context menu always do the same thing.
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "mainwindow/mainwindow.h"
#include "shell/pictures.h"
#include "workspace/workspacewindow.h"

namespace {

using Handler = void (TMainFrm::*)();

// One row of a table, read by kind: Menu uses name and caption, Submenu adds image, Item uses
// every field, and EndSubmenu and Separator use none. An item with workspaceItem set forwards its
// click, otherwise handler runs. enabled is only the starting state, and false also marks the item
// as a follower for FollowerOf.
struct MenuLine {
  enum Kind { Menu, Submenu, EndSubmenu, Item, Separator };
  Kind kind;
  const char* name = "";
  const char* caption = "";
  const char* shortcut = "";
  int image = -1;
  const char* workspaceItem = nullptr;  // forwarded to this item of the workspace
  Handler handler = nullptr;            // or run here
  bool enabled = true;
};

// Each helper fills the fields in declaration order and leaves the rest at their defaults, so Own
// always leaves workspaceItem null and Fwd always leaves handler null; CreateMenus chooses forward
// or run by that null alone.
MenuLine M(const char* name, const char* caption) { return {MenuLine::Menu, name, caption}; }
MenuLine Sub(const char* name, const char* caption, int image = -1) {
  return {MenuLine::Submenu, name, caption, "", image};
}
// Ends a submenu by going back to the top menu, not to an enclosing submenu, so submenus nest one
// level deep only.
MenuLine EndSub() { return {MenuLine::EndSubmenu}; }
MenuLine Sep() { return {MenuLine::Separator}; }
MenuLine Own(const char* name, const char* caption, const char* shortcut, int image, Handler handler) {
  return {MenuLine::Item, name, caption, shortcut, image, nullptr, handler};
}
MenuLine Fwd(const char* name, const char* caption, const char* shortcut, int image, const char* item,
             bool enabled = true) {
  return {MenuLine::Item, name, caption, shortcut, image, item, nullptr, enabled};
}

// The menu bar, top to bottom; images index imgListMenu.
const MenuLine kMenuBar[] = {
    M("mm_SysMan", "数据管理(&M)"),
    Own("NewN", "新建信息库(&N)...", "", 31, &TMainFrm::NewtbtClick),
    Own("OpenN", "信息库台帐(&O)", "", 32, &TMainFrm::OpentbtClick),
    Fwd("mm_CloseLibrary", "关闭信息库(&C)", "", -1, "N_CloseLibrary", false),
    Sep(),
    Fwd("mm_OpenFS", "打开附属信息库", "", 28, "N_OpenFS"),
    Fwd("mm_CloseFS", "关闭附属信息库", "", -1, "N_CloseFS", false),
    Fwd("mm_RecycleBin", "回收站...", "", 36, "N_RecycleBin", false),
    Fwd("mm_CheckLibrary", "检查信息库...", "", -1, "N_CheckLibrary", false),
    Fwd("mm_LibraryHistory", "信息库历史...", "", -1, "N_LibraryHistory", false),
    Fwd("mm_SyncConflicts", "同步冲突...", "", -1, "N_SyncConflicts", false),
    Sep(),
    Own("mmSave", "保存信息库", "Ctrl+S", 21, &TMainFrm::tbSaveClick),
    Sep(),
    Own("mmSaveExit", "存盘退出", "Ctrl+Q", 17, &TMainFrm::mmSaveExitClick),
    Own("mm_NotSaveExit", "不存盘退出", "Ctrl+N", 16, &TMainFrm::mm_NotSaveExitClick),

    M("mm_SysSet", "系统设置(&S)"),
    Own("mmPwdSet", "登陆密码设置", "", 33, &TMainFrm::mmPwdSetClick),
    Own("mm_OperateSet", "信息库设置", "Ctrl+Y", 15, &TMainFrm::mm_OperateSetClick),

    M("N_NodeMan", "节点管理(&N)"),
    Fwd("mm_Undo", "撤销", "Ctrl+Z", 34, "N_Undo", false),
    Fwd("mm_Redo", "重做", "Ctrl+Shift+Z", 35, "N_Redo", false),
    Sep(),
    Fwd("mm_Search", "搜索...", "Ctrl+Shift+F", -1, "N_Search"),
    Sep(),
    Fwd("mm_AddNode", "新建文件夹", "Ctrl+F", 2, "N_AddNode"),
    Fwd("mm_InsertNode", "插入文件夹", "Ctrl+I", 3, "N_InsertNode"),
    Sub("mm_ImpDoc", "导入文档", 4),
    Fwd("mm_AddDoc", "导入文档(新增)", "Ctrl+W", -1, "N_AddTxt"),
    Fwd("mm_InsertDoc", "导入文档(插入)", "Ctrl+J", -1, "N_InsertDoc"),
    Fwd("mm_BatchImp", "批量导入文档", "", -1, "N_BatchImp"),
    EndSub(),
    Sub("mm_ExpDoc", "导出文档", 6),
    Fwd("mm_ExpNowDoc", "导出当前文档", "", -1, "N_ExpNowDoc"),
    Fwd("mm_ExpFolder", "导出当前文件夹下文档", "", -1, "N_ExpFolder"),
    Fwd("mm_ExpAll", "导出当前所有文档", "", -1, "N_ExpAll"),
    EndSub(),
    Sep(),
    Sub("mm_NewBlank", "新建空文档"),
    Fwd("mm_AddBlankWord", "新增空 Word 文档", "", -1, "N_NewBlankWord"),
    Fwd("mm_AddBlankExcel", "新增空 Excel 文档", "", -1, "N_NewBlankXLS"),
    EndSub(),
    Sub("mm_InsBlank", "插入空文档"),
    Fwd("mm_InsBlankWord", "插入空 Word  文档", "", -1, "N_InsBlankWord"),
    Fwd("mm_InsBlankExcel", "插入空 Excel  文档", "", -1, "N_InsBlankExcel"),
    EndSub(),
    Sep(),
    Fwd("mm_ModiNode", "修改名称", "Ctrl+R", 9, "N_EditName"),
    Fwd("mm_ModiDoc", "编辑文档信息", "", 13, "N_ModiDoc"),
    Fwd("mm_Versions", "历史版本...", "Ctrl+H", -1, "N_Versions", false),
    Sep(),
    Fwd("mm_Copy", "复制", "", 10, "N_Copy"),
    Fwd("mm_Paste", "粘贴", "", 12, "N_Paste"),
    Fwd("mm_DelNode", "删除", "Ctrl+D", 14, "N_DleNode"),
    Sep(),
    Fwd("mm_FullExp", "展开所有目录", "", 18, "N_FullExpand"),
    Fwd("mmOneLev", "展开一级目录", "", 19, "mm_OneLevel"),
    Fwd("mm_FullCol", "折叠所有目录", "", 20, "N_FullCollapse"),

    M("N_HelpInfo", "帮助(&H)"),
    Own("N_Help", "帮助文档", "F1", 26, &TMainFrm::N_HelpClick),
    Own("mm_About", "关于", "", 25, &TMainFrm::mm_AboutClick),
    Sep(),
    Own("mm_OnLine", "在线帮助", "Ctrl+O", 23, &TMainFrm::mm_OnLineClick),
    Own("mm_mailMe", "给我写信", "Ctrl+E", 22, &TMainFrm::mm_mailMeClick),
};

// One button of the tool bar; exactly one of workspaceItem and handler is set in every row, as
// with MenuLine.
struct ToolLine {
  const char* name;
  const char* hint;  // empty: the button has none
  int image;         // index of ImgListTb
  const char* workspaceItem;
  Handler handler;
  // How many separators go in front of the button: tbAddNode has 2, so two separators stand
  // between tbSave and it.
  int separatorsBefore;
  const char* accessibleName = nullptr;  // for a button without hint
};

// The tool bar, left to right.
const ToolLine kToolBar[] = {
    {"Newtbt", "新建信息库", 19, nullptr, &TMainFrm::NewtbtClick, 0},
    {"Opentbt", "信息库台帐", 20, nullptr, &TMainFrm::OpentbtClick, 1},
    {"tbFS", "打开附属信息库", 16, "N_OpenFS", nullptr, 1},
    {"tbSave", "保存信息库", 12, nullptr, &TMainFrm::tbSaveClick, 1},
    {"tbAddNode", "新增文件夹", 0, "N_AddNode", nullptr, 2},
    {"tb_InsertNode", "插入文件夹", 1, "N_InsertNode", nullptr, 1},
    {"tbAddDoc", "导入文档(新增)", 2, "N_AddTxt", nullptr, 1},
    {"tb_InsertDoc", "导入文档(插入)", 11, "N_InsertDoc", nullptr, 1},
    {"tbNewBlankWord", "新增空 Word 文档", 14, "N_NewBlankWord", nullptr, 1},
    {"tbNewBlankExcel", "新增空 Excel 文档", 15, "N_NewBlankXLS", nullptr, 1},
    {"tbReName", "修改节点名称", 5, "N_EditName", nullptr, 1},
    {"tbModiDoc", "编辑文档", 10, "N_ModiDoc", nullptr, 1},
    {"tbDelNode", "删除", 6, "N_DleNode", nullptr, 1},
    {"tbRecycleBin", "回收站", 23, "N_RecycleBin", nullptr, 1},
    {"tbMoveUp", "节点上移", 17, "N_MoveUp", nullptr, 1},
    {"tbMoveDown", "节点下移", 18, "N_MoveDown", nullptr, 1},
    {"ToolButton18", "", 21, nullptr, &TMainFrm::mm_AboutClick, 1, "关于"},
    {"ToolButton21", "", 22, nullptr, &TMainFrm::ToolButton21Click, 2, "在线升级"},
    {"tbExit", "退出", 8, nullptr, &TMainFrm::tbExitClick, 1},
};

}  // namespace

// The forwarded items that start disabled follow their workspace item; the other
// items stay enabled and their forwarded clicks are ignored while the workspace item
// is disabled.
std::string TMainFrm::FollowerOf(const std::string& workspaceItem) {
  // A linear scan that returns the first matching line: "N_Undo" gives "mm_Undo", while
  // "N_AddNode" gives empty, because mm_AddNode starts enabled.
  for (const MenuLine& line : kMenuBar)
    if (line.workspaceItem && !line.enabled && workspaceItem == line.workspaceItem) return line.name;
  return {};
}

// The table must open with an M line, since top and current start null and every other kind uses
// them. Names key items_ and menus_, so a repeated name would replace the earlier entry.
void TMainFrm::CreateMenus() {
  QMenu* top = nullptr;
  QMenu* current = nullptr;
  for (const MenuLine& line : kMenuBar) {
    switch (line.kind) {
      case MenuLine::Menu:
        // A new top menu also becomes the target of the items that follow, until a Sub line
        // changes it.
        top = current = menuBar()->addMenu(line.caption);
        top->setObjectName(line.name);
        menus_[line.name] = top;
        break;
      case MenuLine::Submenu:
        current = top->addMenu(line.caption);
        current->setObjectName(line.name);
        // An image of -1 means the entry gets no icon.
        if (line.image >= 0) current->setIcon(MenuImage(line.image));
        menus_[line.name] = current;
        break;
      case MenuLine::EndSubmenu:
        // Items after EndSub go to the top menu again; with no Sub before, this leaves current
        // unchanged.
        current = top;
        break;
      case MenuLine::Separator:
        current->addSeparator();
        break;
      case MenuLine::Item: {
        QAction* item = current->addAction(line.caption);
        item->setObjectName(line.name);
        // An empty shortcut string has a first character of zero, and then no shortcut is set.
        if (*line.shortcut) item->setShortcut(QKeySequence(line.shortcut));
        if (line.image >= 0) item->setIcon(MenuImage(line.image));
        // A disabled item is enabled later by its workspace item, through FollowerOf.
        item->setEnabled(line.enabled);
        if (line.workspaceItem) {
          // The lambda holds its own copy of the item name. The connection has this as context, so
          // Qt drops it when the frame is destroyed.
          const std::string target = line.workspaceItem;
          connect(item, &QAction::triggered, this, [this, target] { ForwardToWorkspace(target); });
        } else {
          const Handler handler = line.handler;
          // The member pointer is called on this, so every Own handler must be a no-argument
          // member of TMainFrm.
          connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        }
        items_[line.name] = item;
        break;
      }
    }
  }
}

// Buttons are QToolButtons added as widgets, not actions, so each one's enabled state is set
// through buttons_ and ToolButton. The tool bar is their parent and deletes them with itself.
void TMainFrm::CreateToolBar() {
  ToolBar = addToolBar("ToolBar");
  ToolBar->setObjectName("ToolBar");
  ToolBar->setMovable(false);
  ToolBar->setFloatable(false);
  ToolBar->setIconSize(QSize(18, 18));
  ToolBar->setStyleSheet("QToolBar::separator { width: 8px; }");
  for (const ToolLine& line : kToolBar) {
    // A count of 0, as for Newtbt, adds none, so the bar starts with a button.
    for (int i = 0; i < line.separatorsBefore; ++i) ToolBar->addSeparator();
    auto* button = new QToolButton(ToolBar);
    button->setObjectName(line.name);
    button->setAutoRaise(true);
    button->setFixedSize(25, 25);
    button->setIcon(ToolImage(line.image));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(line.hint);
    button->setStatusTip(line.hint);
    // A button with an empty hint has no tooltip, so its accessible name comes from
    // accessibleName. ToolButton18 and ToolButton21 are the two rows that have one.
    button->setAccessibleName(*line.hint ? line.hint : line.accessibleName);
    if (line.workspaceItem) {
      const std::string target = line.workspaceItem;
      connect(button, &QToolButton::clicked, this, [this, target] { ForwardToWorkspace(target); });
    } else {
      const Handler handler = line.handler;
      connect(button, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    }
    ToolBar->addWidget(button);
    buttons_[line.name] = button;
  }
}

// Items that follow their workspace item (disabled in the table) already follow its
// read-only state; the others change with it here, with the save.
void TMainFrm::ShowReadOnly(bool readOnly) {
  // Must run after CreateMenus and CreateToolBar, because each name from the tables is looked up
  // and used at once. Only enabled forwarded menu items are changed here, and only where
  // ChangesLibrary holds for their workspace item.
  for (const MenuLine& line : kMenuBar)
    if (line.kind == MenuLine::Item && line.workspaceItem && line.enabled && ChangesLibrary(line.workspaceItem))
      MenuItem(line.name)->setEnabled(!readOnly);
  // ToolLine has no enabled field, so every forwarded button is tested against ChangesLibrary.
  for (const ToolLine& line : kToolBar)
    if (line.workspaceItem && ChangesLibrary(line.workspaceItem)) ToolButton(line.name)->setEnabled(!readOnly);
  // Save runs its own handler and has no workspace item, so neither loop reaches it; the menu item
  // and the button are set here.
  MenuItem("mmSave")->setEnabled(!readOnly);
  ToolButton("tbSave")->setEnabled(!readOnly);
}
