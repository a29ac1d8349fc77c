// Building a tree control from a library's records, and the node-to-record rules
// every command uses.
#include "workspace/workspacewindow.h"

void TTxtFrm::BuildTree(tvrlist* list, TMyTreeView* tree, const std::string& caption) {
  TMyTreeNodes& items = tree->Items();
  items.BeginUpdate();
  items.Clear();
  TMyTreeNode* root = items.Add(nullptr, caption);
  root->SetCodeOb(App().CurGcOb);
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
  switch (record.NodeStyle) {
    case DtDoc:
      node.SetImageIndex(kImgWord);
      node.SetSelectedIndex(kImgDocSelected);
      break;
    case DtXls:
      node.SetImageIndex(kImgExcel);
      node.SetSelectedIndex(kImgDocSelected);
      break;
    default:
      node.Id = 0;
      node.SetImageIndex(kImgFolder);
      node.SetSelectedIndex(kImgFolderSelected);
      break;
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
  if (folder->Level() == 0) return nullptr;  // a window opened without a root list
  TCodeOb* record = NodeRecord(folder);
  if (!record) return nullptr;
  if (!record->ChildList) record->ChildList = std::make_unique<TCodeList>();
  folder->SetChildList(record->ChildList.get());
  return record->ChildList.get();
}

tvrlist* TTxtFrm::ParentList(const TMyTreeNode* node) const {
  TMyTreeNode* parent = node ? node->Parent() : nullptr;
  return parent ? parent->ChildList() : nullptr;
}

void TTxtFrm::RebuildTree() { BuildTree(App().CurCodeList.get(), MTV, LibraryName()); }
