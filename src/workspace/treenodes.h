// The node collection of a tree control (TMyTreeNodes) and its nodes (TMyTreeNode),
// as plain C++. A node carries its caption, its pictures and the three bindings to
// the library data: Id, ChildList and CodeOb. The bindings are references only: a
// node never reads, copies, frees or saves the records it is bound to.
//
// The collection does not know Qt. The control that shows it (TMyTreeView, through
// a model) listens through TreeNodesView; without a control the collection works on
// its own, which the unit tests use.
//
// Deferred children: a node may be told that it has N children which a filler adds
// the first time anything asks for them (its child count, a child, expanding it,
// adding below it, a walk). Building a tree of a million records therefore costs
// only the nodes that are looked at; every answer of the collection is the same as
// if all nodes had been added at once.
//
// The collection knows which node is bound to which record and to which list, among
// the nodes made so far, so that a change of the records finds its node at once
// (treefollower.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TVrOb;
class tvrlist;
class TMyTreeNode;

// What the collection tells the control that shows it.
class TreeNodesView {
 public:
  virtual ~TreeNodesView() = default;
  virtual void BeginReset() = 0;
  virtual void EndReset() = 0;
  // parent null: top level.
  virtual void BeginInsert(TMyTreeNode* parent, int row) = 0;
  virtual void EndInsert() = 0;
  virtual void BeginRemove(TMyTreeNode* parent, int row) = 0;
  virtual void EndRemove() = 0;
  // The child at from of parent goes to to (its index once moved).
  virtual void BeginMove(TMyTreeNode* parent, int from, int to) = 0;
  virtual void EndMove() = 0;
  virtual void NodeChanged(TMyTreeNode* node) = 0;  // caption or pictures
  virtual void NodeExpanded(TMyTreeNode* node, bool expanded) = 0;
  virtual void NodeSelected(TMyTreeNode* node) = 0;  // null: no selection
  // Every node's expanded flag was set at once (FullExpand / FullCollapse).
  virtual void AllExpanded(bool expanded) = 0;
};

class TMyTreeNodes;

class TMyTreeNode {
 public:
  TMyTreeNode(const TMyTreeNode&) = delete;
  TMyTreeNode& operator=(const TMyTreeNode&) = delete;
  ~TMyTreeNode();

  TMyTreeNodes* Owner() const { return owner_; }

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int index);
  int OverlayIndex() const { return overlayIndex_; }
  int StateIndex() const { return stateIndex_; }
  void* Data = nullptr;  // free for the user of the control

  // Bindings. Id is read and written directly.
  int32_t Id = 0;
  tvrlist* ChildList() const { return childList_; }
  void SetChildList(tvrlist* list);
  TVrOb* CodeOb() const { return codeOb_; }
  void SetCodeOb(TVrOb* ob);

  TMyTreeNode* Parent() const;  // null for a top-level node
  int Level() const;
  int Index() const { return index_; }
  int Count();                   // children
  TMyTreeNode* Item(int index);  // the child at index, null when out of range
  bool HasChildren() const { return !children_.empty() || pending_ > 0; }

  bool Expanded() const { return expanded_; }
  // True expands (nothing for a node without children), false collapses one level.
  void SetExpanded(bool expanded);
  bool Selected() const;
  void SetSelected(bool selected);
  // Removes the node with its whole subtree and frees it: the node is gone afterwards.
  void Delete();

  // Tells the node it has count children that the collection's filler adds when
  // they are first needed. Replaces nothing: the node must have no children yet.
  void DeferChildren(int count);
  int DeferredCount() const { return pending_; }
  // The list of a node whose children are still deferred gained (+1) or lost (-1)
  // a record; they stay deferred.
  void CountDeferredChild(int change);

 private:
  friend class TMyTreeNodes;
  explicit TMyTreeNode(TMyTreeNodes* owner) : owner_(owner) {}

  TMyTreeNodes* owner_;
  TMyTreeNode* parent_ = nullptr;  // the collection's top holder for a top-level node
  std::string text_;
  int imageIndex_ = 0;
  int selectedIndex_ = 0;
  int overlayIndex_ = -1;
  int stateIndex_ = -1;
  tvrlist* childList_ = nullptr;
  TVrOb* codeOb_ = nullptr;
  int index_ = 0;
  int pending_ = 0;
  bool expanded_ = false;
  std::vector<std::unique_ptr<TMyTreeNode>> children_;
};

class TMyTreeNodes {
 public:
  // Adds the deferred children of a node (normally with AddChild).
  using Filler = std::function<void(TMyTreeNode& node, int count)>;

  TMyTreeNodes();
  ~TMyTreeNodes();
  TMyTreeNodes(const TMyTreeNodes&) = delete;
  TMyTreeNodes& operator=(const TMyTreeNodes&) = delete;

  void SetView(TreeNodesView* view) { view_ = view; }
  void SetFiller(Filler filler) { filler_ = std::move(filler); }

  // New last child of sibling's parent; a top-level node when sibling is null.
  TMyTreeNode* Add(TMyTreeNode* sibling, const std::string& text);
  // New last child of parent; a top-level node when parent is null.
  TMyTreeNode* AddChild(TMyTreeNode* parent, const std::string& text);
  // New node just before sibling under the same parent; the first top-level node
  // when sibling is null.
  TMyTreeNode* Insert(TMyTreeNode* sibling, const std::string& text);
  // New child of parent (a top-level node for null) at row, 0..its child count.
  TMyTreeNode* InsertChild(TMyTreeNode* parent, int row, const std::string& text);
  // The child at from of parent (the top level for null) goes to index to, with
  // everything below it.
  void MoveChild(TMyTreeNode* parent, int from, int to);
  void Clear();
  // Total number of nodes, all levels.
  int Count();
  // The node at index in depth-first pre-order; throws std::out_of_range
  // ("Invalid index") outside 0..Count()-1. Stepping to the next or previous index
  // costs little, so a walk over every index is linear in total.
  TMyTreeNode* Item(int index);

  int TopCount() const { return static_cast<int>(top_->children_.size()); }
  TMyTreeNode* TopItem(int index) const;
  TMyTreeNode* GetFirstNode() const { return TopItem(0); }
  // The node made so far that is bound to the list (as its ChildList) or to the
  // record (as its CodeOb); null when none is.
  TMyTreeNode* NodeOfList(const tvrlist* list) const;
  TMyTreeNode* NodeOfRecord(const TVrOb* record) const;

  TMyTreeNode* Selected() const { return selected_; }
  // Null clears the selection.
  void SetSelected(TMyTreeNode* node);

  void FullExpand();
  void FullCollapse();

  // Batch building: between BeginUpdate and EndUpdate the control is told nothing
  // per node; EndUpdate resets it once. Calls nest.
  void BeginUpdate();
  void EndUpdate();

  // Adds every deferred child, at every depth.
  void BuildAll();
  // Adds the deferred children of one node.
  void BuildChildren(TMyTreeNode& node);

  // For the control: the selection changed by the user, without an echo.
  void SelectionChangedByView(TMyTreeNode* node) { selected_ = node; }
  // For the control: the user expanded or collapsed a node.
  void ExpandedChangedByView(TMyTreeNode* node, bool expanded);
  // Top-level holder: children of null are the top-level nodes.
  TMyTreeNode* ParentOrNull(const TMyTreeNode* node) const;
  // A child of a node (or of the top level for null), building deferred children first.
  TMyTreeNode* ChildOf(TMyTreeNode* parent, int row);
  int ChildCountOf(TMyTreeNode* parent);

 private:
  friend class TMyTreeNode;
  void Remove(TMyTreeNode* node);
  void Touched() { lastNode_ = nullptr; }  // structure changed: forget the walk position
  void Changed(TMyTreeNode* node);
  bool Quiet() const { return updating_ > 0 || filling_ > 0 || !view_; }
  TMyTreeNode* Holder(TMyTreeNode* parent) { return parent ? parent : top_.get(); }
  TMyTreeNode* NextInOrder(TMyTreeNode* node);
  TMyTreeNode* PrevInOrder(TMyTreeNode* node);

  std::unique_ptr<TMyTreeNode> top_;
  TreeNodesView* view_ = nullptr;
  Filler filler_;
  TMyTreeNode* selected_ = nullptr;
  int updating_ = 0;
  int filling_ = 0;
  int count_ = 0;     // nodes that exist; deferred ones not included
  int deferred_ = 0;  // nodes whose children are still deferred
  TMyTreeNode* lastNode_ = nullptr;
  int lastIndex_ = -1;
  std::unordered_map<const tvrlist*, TMyTreeNode*> byList_;
  std::unordered_map<const TVrOb*, TMyTreeNode*> byRecord_;
};
