// One notation for sample libraries in every test folder, to plant a tree of records
// and to picture one in a line:
//   财务(合同:5 季度.xls:6) 人事 新() 说明:7
// A folder is its name; with its child list it is followed by the children in
// parentheses ("新()" has an empty one, "人事" none). A document is name:id; its name
// may end in the extension of its file (".xls", ".pdf"; ".doc" when none; a lone "."
// for a file without extension), which the picture leaves out. Siblings are
// separated by blanks.
#pragma once

#include <functional>
#include <string>

#include "store/records.h"

// Adds the records of the notation at the end of list; each document is handed to
// planted (to write its file, say) once it is in its list.
void PlantTree(tvrlist& list, const std::string& notation, const std::function<void(TCodeOb&)>& planted = {});

// The list in the notation, documents without their extensions.
std::string TreeOf(const tvrlist& list);
