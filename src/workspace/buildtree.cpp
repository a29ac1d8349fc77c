// Building a tree control from a library's records, and the node-to-record rules
// every command uses.
#include <set>
#include <utility>
#include <vector>

#include "library/docfiles.h"
#include "library/nodeops.h"
#include "workspace/workspacewindow.h"

void TTxtFrm::BuildTree(tvrlist* list, TMyTreeView* tree, const std::string& caption) {
  TMyTreeNodes& items = tree->Items();
  items.BeginUpdate();
  items.Clear();
  TMyTreeNode* root = items.Add(nullptr, caption);
  root->SetChildList(list);
  root->SetImageIndex(kImgRoot);
  root->SetSelectedIndex(kImgRootSelected);
  // The old placeholder goes only now that no node refers to it.
  rootRecords_.erase(tree);
  if (list) {
    if (list->Count() == 0) GetMaxId(*list);  // an empty library gets its counter
    auto placeholder = std::make_unique<TCodeOb>();
    placeholder->NodeStyle = DtFolder;
    root->SetCodeOb(placeholder.get());
    rootRecords_[tree] = std::move(placeholder);
    root->SetExpanded(true);
    AddTreeNodes(list, root, tree);
  }
  items.EndUpdate();
}

void TTxtFrm::AddTreeNodes(tvrlist* list, TMyTreeNode* parent, TMyTreeView* tree, int count) {
  if (!list) return;
  const auto& records = list->Items();
  const size_t n = count < 0 ? records.size() : std::min(records.size(), static_cast<size_t>(count));
  const bool underRoot = parent->Level() == 0;
  for (size_t i = 0; i < n; ++i) {
    TVrOb* ob = records[i].get();
    auto* record = dynamic_cast<TCodeOb*>(ob);
    TMyTreeNode* node;
    if (record) {
      node = AddRecordNode(tree, parent, *record);
    } else {
      // A record of another class keeps its place as a plain folder without children.
      node = tree->Items().AddChild(parent, ob->Mc);
      node->SetImageIndex(kImgFolder);
      node->SetSelectedIndex(kImgFolderSelected);
      node->SetCodeOb(ob);
    }
    if (underRoot) {
      parent->SetExpanded(true);
      node->SetExpanded(true);
    }
    if (record && record->ChildList) node->DeferChildren(record->ChildList->Count());
  }
}

void TTxtFrm::BindNode(TMyTreeNode& node, TCodeOb& record) {
  node.Id = record.ID;
  node.SetImageIndex(ImgTree.IndexOf(record.NodeStyle, record.Text));
  if (record.IsDocument()) {
    node.SetSelectedIndex(kImgDocSelected);
  } else {
    node.Id = 0;
    node.SetSelectedIndex(kImgFolderSelected);
  }
  node.SetChildList(record.ChildList.get());
  node.SetCodeOb(&record);
}

TMyTreeNode* TTxtFrm::AddRecordNode(TMyTreeView* tree, TMyTreeNode* parent, TCodeOb& record) {
  TMyTreeNode* node = tree->Items().AddChild(parent, record.Mc);
  BindNode(*node, record);
  return node;
}

TCodeOb* TTxtFrm::NodeRecord(const TMyTreeNode* node) {
  return node ? dynamic_cast<TCodeOb*>(node->CodeOb()) : nullptr;
}

bool TTxtFrm::IsDocumentNode(const TMyTreeNode* node) { return node && node->Id > 0; }

TMyTreeNode* TTxtFrm::FolderForAdding(TMyTreeNode* selected) {
  const TCodeOb* record = NodeRecord(selected);
  if (selected && selected->Parent() && record && record->NodeStyle != DtFolder) return selected->Parent();
  return selected;
}

tvrlist* TTxtFrm::FolderChildList(TMyTreeNode* folder) {
  if (!folder) return nullptr;
  if (tvrlist* list = folder->ChildList()) return list;
  TCodeOb* record = nullptr;
  if (!Lib() || !FolderOf(folder, record) || !record) return nullptr;
  tvrlist& list = ChildrenOf(*Lib(), record);
  folder->SetChildList(&list);
  return &list;
}

bool TTxtFrm::FolderOf(TMyTreeNode* folder, TCodeOb*& record) const {
  if (!folder) return false;
  record = folder->Level() == 0 ? nullptr : NodeRecord(folder);
  return folder->Level() == 0 ? folder->ChildList() != nullptr : record != nullptr;
}

void TTxtFrm::SyncChildList(TMyTreeNode* folder) {
  const TCodeOb* record = folder && folder->Level() > 0 ? NodeRecord(folder) : nullptr;
  if (record && folder->ChildList() != record->ChildList.get()) folder->SetChildList(record->ChildList.get());
}

tvrlist* TTxtFrm::ParentList(const TMyTreeNode* node) const {
  TMyTreeNode* parent = node ? node->Parent() : nullptr;
  return parent ? parent->ChildList() : nullptr;
}

namespace {

// The index path from the list down to the record, false when it is not below the list.
bool PathTo(const tvrlist* list, const TVrOb* target, std::vector<int>& path) {
  std::vector<std::pair<const tvrlist*, int>> stack;
  if (list) stack.push_back({list, 0});
  while (!stack.empty()) {
    auto& [current, next] = stack.back();
    if (next >= current->Count()) {
      stack.pop_back();
      continue;
    }
    const TVrOb* ob = current->ObAt(next++);
    if (ob == target) {
      path.clear();
      for (const auto& level : stack) path.push_back(level.second - 1);
      return true;
    }
    const auto* record = dynamic_cast<const TCodeOb*>(ob);
    if (record && record->ChildList) stack.push_back({record->ChildList.get(), 0});
  }
  return false;
}

// Calls visit for each child of an open node, from the top down; the visit may open
// or close the child, and an open child is then looked into.
template <class Visit>
void WalkOpenNodes(TMyTreeNode* top, Visit visit) {
  std::vector<TMyTreeNode*> stack;
  if (top && top->Expanded()) stack.push_back(top);
  while (!stack.empty()) {
    TMyTreeNode* node = stack.back();
    stack.pop_back();
    for (int i = 0; i < node->Count(); ++i) {
      TMyTreeNode* child = node->Item(i);
      visit(*child);
      if (child->Expanded()) stack.push_back(child);
    }
  }
}

}  // namespace

void TTxtFrm::RebuildTree(const TVrOb* select) {
  // Which folders were open or closed, by the records they show: only open nodes
  // have children to look at, so this costs what is on show, not the library's size.
  std::set<const TVrOb*> open, closed;
  WalkOpenNodes(MTV->Items().GetFirstNode(),
                [&](TMyTreeNode& child) { (child.Expanded() ? open : closed).insert(child.CodeOb()); });
  TMyTreeNode* selected = SelectedNode();
  const bool rootSelected = selected && selected->Level() == 0;
  if (!select && selected) select = selected->CodeOb();

  BuildTree(Lib() ? &Lib()->Records() : nullptr, MTV, LibraryName());

  TMyTreeNode* root = MTV->Items().GetFirstNode();
  WalkOpenNodes(root, [&](TMyTreeNode& child) {
    if (open.count(child.CodeOb())) child.SetExpanded(true);
    if (closed.count(child.CodeOb())) child.SetExpanded(false);
  });
  // The node the command was about stays in view and selected.
  TMyTreeNode* target = rootSelected ? root : nullptr;
  std::vector<int> path;
  if (!target && select && root && PathTo(root->ChildList(), select, path)) {
    target = root;
    for (int index : path) {
      target->SetExpanded(true);
      target = target->Item(index);
    }
  }
  if (target) {
    target->SetSelected(true);
    MTVChange(target);
  }
}

TMyTreeNode* TTxtFrm::ShowAdded(TMyTreeNode* folder, TCodeOb& record) {
  SyncChildList(folder);
  TMyTreeNode* node = AddRecordNode(MTV, folder, record);
  folder->SetExpanded(true);
  node->SetExpanded(true);
  node->SetSelected(true);
  return node;
}

TMyTreeNode* TTxtFrm::ShowInserted(TMyTreeNode* sibling, TCodeOb& record) {
  TMyTreeNode* node = MTV->Items().Insert(sibling, record.Mc);
  BindNode(*node, record);
  node->SetSelected(true);
  return node;
}
