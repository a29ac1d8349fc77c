// The deep copy of the record behind a tree node, for the workspace's copy command.
#pragma once

#include "store/vrob.h"

class TMyTreeNode;

// A new deep copy (CopySelf) of the record bound to the node, owned by the
// caller; null for a missing node or a node without record.
TVrObPtr CopyNodeOb(const TMyTreeNode* node);
