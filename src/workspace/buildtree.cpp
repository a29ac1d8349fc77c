// Building a tree control from a library's records, the node-to-record rules every
// command uses, and showing the record a command was about.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "library/docfiles.h"
#include "workspace/workspacesearch.h"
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
    AddTreeNodes(list, root, tree);
    root->SetExpanded(true);
  }
  items.EndUpdate();
}

void TTxtFrm::AddTreeNodes(tvrlist* list, TMyTreeNode* parent, TMyTreeView* tree, int count) {
  if (!list) return;
  const int n = count < 0 ? list->Count() : std::min(list->Count(), count);
  for (int i = 0; i < n; ++i) AddRecordNode(tree, parent, i, *list->ObAt(i));
}

TMyTreeNode* TTxtFrm::AddRecordNode(TMyTreeView* tree, TMyTreeNode* parent, int row, TVrOb& ob) {
  TMyTreeNode* node = tree->Items().InsertChild(parent, row, ob.Mc);
  if (auto* record = dynamic_cast<TCodeOb*>(&ob)) {
    BindNode(*node, *record);
  } else {
    // A record of another class keeps its place as a plain folder without children.
    node->SetImageIndex(kImgFolder);
    node->SetSelectedIndex(kImgFolderSelected);
    node->SetCodeOb(&ob);
  }
  return node;
}

void TTxtFrm::BindNode(TMyTreeNode& node, TCodeOb& record) {
  node.Id = record.IsDocument() ? record.ID : 0;
  node.SetImageIndex(ImgTree.IndexOf(record.NodeStyle, record.Text));
  node.SetSelectedIndex(record.IsDocument() ? kImgDocSelected : kImgFolderSelected);
  node.SetChildList(record.ChildList.get());
  node.SetCodeOb(&record);
  // Its own children are made when first needed.
  if (record.ChildList) node.DeferChildren(record.ChildList->Count());
}

TCodeOb* TTxtFrm::NodeRecord(const TMyTreeNode* node) {
  return node ? dynamic_cast<TCodeOb*>(node->CodeOb()) : nullptr;
}

bool TTxtFrm::IsDocumentNode(const TMyTreeNode* node) { return node && node->Id > 0; }

std::string TTxtFrm::DocumentFileOf(const Library* lib, const TMyTreeNode& node) {
  const TCodeOb* record = IsDocumentNode(&node) ? NodeRecord(&node) : nullptr;
  return record && lib ? lib->DocFile(*record) : std::string();
}

std::optional<Place> TTxtFrm::PlaceOntoNode(TMyTreeNode* node, OntoDocument rule) const {
  if (!node) return std::nullopt;
  // The root stands for the top level.
  if (node->Level() == 0) return node->ChildList() ? std::optional(Place{}) : std::nullopt;
  TCodeOb* folder = nullptr;
  if (!FolderOf(node->Parent(), folder)) return std::nullopt;
  return PlaceOnto(folder, node->Index(), node->CodeOb(), rule);
}

bool TTxtFrm::FolderOf(TMyTreeNode* folder, TCodeOb*& record) const {
  if (!folder) return false;
  record = folder->Level() == 0 ? nullptr : NodeRecord(folder);
  return folder->Level() == 0 ? folder->ChildList() != nullptr : record != nullptr;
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
  if (!rootSelected) {
    ShowRecord(select);
  } else if (root) {
    root->SetSelected(true);
    MTVChange(root);
  }
}

void TTxtFrm::ShowReplacedRecords() {
  // Built, not rebuilt: the open folders and the selection are known by the records
  // gone, which no node may be matched against.
  BuildTree(&Lib()->Records(), MTV, LibraryName());
  if (TMyTreeNode* root = MTV->Items().GetFirstNode()) {
    root->SetSelected(true);
    MTVChange(root);
  }
  // The search gathered its names when the replacement ended the undo history, from
  // the records then still in place.
  search_->LibraryChanged();
}

TMyTreeNode* TTxtFrm::NodeShowing(const TVrOb* record) {
  TMyTreeNodes& items = MTV->Items();
  if (TMyTreeNode* node = items.NodeOfRecord(record)) return node;
  // Not made yet: made along the way down from the root.
  TMyTreeNode* node = items.GetFirstNode();
  std::vector<int> path;
  if (!node || !PathTo(node->ChildList(), record, path)) return nullptr;
  for (int index : path) node = node->Item(index);
  return node;
}

TMyTreeNode* TTxtFrm::ShowRecord(const TVrOb* record) {
  TMyTreeNode* node = record ? NodeShowing(record) : SelectedNode();
  if (!node) return nullptr;
  std::vector<TMyTreeNode*> above;
  for (TMyTreeNode* p = node->Parent(); p; p = p->Parent()) above.push_back(p);
  for (auto p = above.rbegin(); p != above.rend(); ++p) (*p)->SetExpanded(true);
  node->SetSelected(true);
  MTVChange(node);
  return node;
}
