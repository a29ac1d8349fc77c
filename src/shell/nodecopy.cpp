/*
 * Returns the CopySelf of a node's record, or null.
 */
#include "shell/nodecopy.h"

#include "workspace/treenodes.h"

TVrObPtr CopyNodeOb(const TMyTreeNode* node) {
  if (!node || !node->CodeOb()) return nullptr;
  return node->CodeOb()->CopySelf();
}
