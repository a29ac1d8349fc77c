// The pictures of the menus, the tool bar and the ledger, drawn at run time so
// they are sharp at every size. The image lists of the main window are addressed
// by index as the menus and tool bar name them: imgListMenu (menu items, also the
// workspace's context menu) and ImgListTb (tool buttons).
#pragma once

#include <QIcon>

enum class Picture {
  NewFolder,
  InsertFolder,
  ImportDoc,
  InsertDoc,
  ExportDoc,
  BlankWord,
  BlankExcel,
  Rename,
  EditDoc,
  Copy,
  Paste,
  Delete,
  MoveUp,
  MoveDown,
  ExpandAll,
  ExpandOneLevel,
  CollapseAll,
  Save,
  SaveExit,
  ExitNoSave,
  Exit,
  Settings,
  Key,
  NewLibrary,
  Ledger,
  OpenLibrary,
  OpenSecondary,
  DeleteLibrary,
  ImportLibrary,
  ExportLibrary,
  RenameLibrary,
  LeaveLedger,
  Help,
  About,
  Web,
  Mail,
  Update,
  Undo,
  Redo,
  RecycleBin,
};

QIcon PictureIcon(Picture picture);

// imgListMenu and ImgListTb by index; a null icon for an index without a picture.
QIcon MenuImage(int index);
QIcon ToolImage(int index);
