/*
 * Keeps a tree of nodes in plain C++: each node owns its children through unique_ptr, knows its
 * parent and its index among siblings, and reaches the shared collection through owner_. Every
 * structural change goes through the collection, which renumbers sibling indices, keeps count_ and
 * deferred_ current, drops the cached walk position and, unless Quiet, brackets the change with
 * Begin and End calls to the view. A node with deferred children holds only a pending count until
 * BuildChildren runs the filler, and each method that hands out or counts children calls
 * BuildChildren first. Two maps from list and record pointers to nodes follow the bindings and are
 * pruned on removal.
 */
#include "workspace/treenodes.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

// The index of what nodes are bound to: the node no longer bound to key.
template <class Key>
void Unbind(std::unordered_map<const Key*, TMyTreeNode*>& bound, const TMyTreeNode* node, const Key* key) {
  // Erases only while the entry still names this node, so a key that another node has since bound
  // to keeps that node.
  const auto found = bound.find(key);
  if (found != bound.end() && found->second == node) bound.erase(found);
}

// Moves a node's binding from one key to another; null on either side means no old or no new
// binding. A second node bound to the same key replaces the first in the map.
template <class Key>
void Rebind(std::unordered_map<const Key*, TMyTreeNode*>& bound, TMyTreeNode* node, const Key* from, const Key* to) {
  if (from) Unbind(bound, node, from);
  if (to) bound[to] = node;
}

}  // namespace

// ---- TMyTreeNode ----

TMyTreeNode::~TMyTreeNode() = default;

// Each setter stores the value before reporting the node as changed, so the view reads the new
// value; Changed sends nothing while Quiet.
void TMyTreeNode::SetText(const std::string& text) {
  text_ = text;
  owner_->Changed(this);
}

void TMyTreeNode::SetImageIndex(int index) {
  imageIndex_ = index;
  owner_->Changed(this);
}

void TMyTreeNode::SetSelectedIndex(int index) {
  selectedIndex_ = index;
  owner_->Changed(this);
}

void TMyTreeNode::SetChildList(tvrlist* list) {
  // Setting the same list again does nothing, so deferred children stay deferred.
  if (list == childList_) return;
  // Deferred children are added from the list they were counted in.
  owner_->BuildChildren(*this);
  Rebind(owner_->byList_, this, childList_, list);
  childList_ = list;
}

void TMyTreeNode::SetCodeOb(TVrOb* ob) {
  Rebind(owner_->byRecord_, this, codeOb_, ob);
  codeOb_ = ob;
}

TMyTreeNode* TMyTreeNode::Parent() const { return owner_->ParentOrNull(this); }

int TMyTreeNode::Level() const {
  int level = 0;
  for (const TMyTreeNode* p = Parent(); p; p = p->Parent()) ++level;
  return level;
}

// Building first makes the answer the number of children the filler really added, not the pending
// count.
int TMyTreeNode::Count() {
  owner_->BuildChildren(*this);
  return static_cast<int>(children_.size());
}

TMyTreeNode* TMyTreeNode::Item(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  return children_[index].get();
}

// Expanding builds the children first and refuses when there are still none, so the flag is never
// set on a childless node; an unchanged flag sends nothing to the view.
void TMyTreeNode::SetExpanded(bool expanded) {
  if (expanded) owner_->BuildChildren(*this);
  if (expanded && children_.empty()) return;
  if (expanded_ == expanded) return;
  expanded_ = expanded;
  if (!owner_->Quiet()) owner_->view_->NodeExpanded(this, expanded);
}

bool TMyTreeNode::Selected() const { return owner_->selected_ == this; }

void TMyTreeNode::SetSelected(bool selected) {
  if (selected)
    owner_->SetSelected(this);
  else if (Selected())
    owner_->SetSelected(nullptr);
}

void TMyTreeNode::Delete() { owner_->Remove(this); }

// Ignored for a count of zero or less, for a node that already has children and for one already
// deferred, so deferred_ counts each node at most once.
void TMyTreeNode::DeferChildren(int count) {
  if (count <= 0 || !children_.empty() || pending_ > 0) return;
  pending_ = count;
  ++owner_->deferred_;
}

// Example: pending 1 with change -1 reaches 0, so the node leaves deferred_ and is redrawn without
// an expand button. Pending 0 means the children are already built, and the change is ignored.
void TMyTreeNode::CountDeferredChild(int change) {
  if (pending_ == 0) return;
  pending_ += change;
  if (pending_ > 0) return;
  pending_ = 0;
  --owner_->deferred_;
  owner_->Changed(this);  // no children left: its expand button goes
}

// ---- TMyTreeNodes ----

TMyTreeNodes::TMyTreeNodes() : top_(new TMyTreeNode(this)) { top_->expanded_ = true; }

TMyTreeNodes::~TMyTreeNodes() = default;

void TMyTreeNodes::Changed(TMyTreeNode* node) {
  if (!Quiet()) view_->NodeChanged(node);
}

TMyTreeNode* TMyTreeNodes::ParentOrNull(const TMyTreeNode* node) const {
  return node->parent_ == top_.get() ? nullptr : node->parent_;
}

TMyTreeNode* TMyTreeNodes::TopItem(int index) const {
  if (index < 0 || index >= TopCount()) return nullptr;
  return top_->children_[index].get();
}

TMyTreeNode* TMyTreeNodes::ChildOf(TMyTreeNode* parent, int row) {
  TMyTreeNode* holder = Holder(parent);
  BuildChildren(*holder);
  if (row < 0 || row >= static_cast<int>(holder->children_.size())) return nullptr;
  return holder->children_[row].get();
}

int TMyTreeNodes::ChildCountOf(TMyTreeNode* parent) {
  TMyTreeNode* holder = Holder(parent);
  BuildChildren(*holder);
  return static_cast<int>(holder->children_.size());
}

TMyTreeNode* TMyTreeNodes::NodeOfList(const tvrlist* list) const {
  const auto found = byList_.find(list);
  return found == byList_.end() ? nullptr : found->second;
}

TMyTreeNode* TMyTreeNodes::NodeOfRecord(const TVrOb* record) const {
  const auto found = byRecord_.find(record);
  return found == byRecord_.end() ? nullptr : found->second;
}

// Row must lie in 0..child count of the holder. Building first places the new node among the real
// children instead of before a later filler run.
TMyTreeNode* TMyTreeNodes::InsertChild(TMyTreeNode* parent, int row, const std::string& text) {
  TMyTreeNode* holder = Holder(parent);
  BuildChildren(*holder);
  auto& kids = holder->children_;
  if (!Quiet()) view_->BeginInsert(parent, row);
  std::unique_ptr<TMyTreeNode> node(new TMyTreeNode(this));
  node->parent_ = holder;
  node->text_ = text;
  TMyTreeNode* added = node.get();
  kids.insert(kids.begin() + row, std::move(node));
  // Example: inserting at row 1 among 3 children renumbers rows 1 to 3 of the 4; row 0 keeps its
  // index.
  for (size_t i = row; i < kids.size(); ++i) kids[i]->index_ = static_cast<int>(i);
  ++count_;
  Touched();
  if (!Quiet()) view_->EndInsert();
  return added;
}

TMyTreeNode* TMyTreeNodes::Add(TMyTreeNode* sibling, const std::string& text) {
  TMyTreeNode* parent = sibling ? sibling->Parent() : nullptr;
  return InsertChild(parent, ChildCountOf(parent), text);
}

TMyTreeNode* TMyTreeNodes::AddChild(TMyTreeNode* parent, const std::string& text) {
  return InsertChild(parent, ChildCountOf(parent), text);
}

TMyTreeNode* TMyTreeNodes::Insert(TMyTreeNode* sibling, const std::string& text) {
  if (!sibling) return InsertChild(nullptr, 0, text);
  return InsertChild(sibling->Parent(), sibling->Index(), text);
}

void TMyTreeNodes::MoveChild(TMyTreeNode* parent, int from, int to) {
  TMyTreeNode* holder = Holder(parent);
  BuildChildren(*holder);
  auto& kids = holder->children_;
  const int count = static_cast<int>(kids.size());
  if (from == to || from < 0 || from >= count || to < 0 || to >= count) return;
  if (!Quiet()) view_->BeginMove(parent, from, to);
  std::unique_ptr<TMyTreeNode> moved = std::move(kids[from]);
  kids.erase(kids.begin() + from);
  kids.insert(kids.begin() + to, std::move(moved));
  // Only rows between from and to shift: moving from 1 to 3 renumbers rows 1, 2 and 3.
  for (int i = std::min(from, to); i <= std::max(from, to); ++i) kids[i]->index_ = i;
  Touched();
  if (!Quiet()) view_->EndMove();
}

void TMyTreeNodes::Remove(TMyTreeNode* node) {
  TMyTreeNode* holder = node->parent_;
  const int row = node->index_;
  // Forget the selection and the counts of everything that goes.
  int removed = 0;
  std::vector<TMyTreeNode*> stack{node};
  while (!stack.empty()) {
    TMyTreeNode* n = stack.back();
    stack.pop_back();
    ++removed;
    // The walk also visits children of deeper nodes, so every removed node leaves deferred_, the
    // selection and both maps; the selection is dropped without a NodeSelected call.
    if (n->pending_ > 0) --deferred_;
    if (n == selected_) selected_ = nullptr;
    Unbind<tvrlist>(byList_, n, n->childList_);
    Unbind<TVrOb>(byRecord_, n, n->codeOb_);
    for (auto& c : n->children_) stack.push_back(c.get());
  }
  // The view gets the visible parent (null for the top level) and the old row before the vector
  // changes.
  if (!Quiet()) view_->BeginRemove(ParentOrNull(node), row);
  auto& kids = holder->children_;
  std::unique_ptr<TMyTreeNode> gone = std::move(kids[row]);
  kids.erase(kids.begin() + row);
  for (size_t i = row; i < kids.size(); ++i) kids[i]->index_ = static_cast<int>(i);
  count_ -= removed;
  Touched();
  if (!Quiet()) view_->EndRemove();
  // The subtree is freed only after EndRemove, so its nodes still exist while the view finishes
  // with the rows.
  gone.reset();
  // A node that lost its last child loses its expand button and is closed.
  if (kids.empty() && holder != top_.get() && holder->expanded_) {
    holder->expanded_ = false;
    if (!Quiet()) view_->NodeExpanded(holder, false);
  }
}

void TMyTreeNodes::Clear() {
  if (!Quiet()) view_->BeginReset();
  selected_ = nullptr;
  top_->children_.clear();
  byList_.clear();
  byRecord_.clear();
  count_ = 0;
  deferred_ = 0;
  Touched();
  if (!Quiet()) view_->EndReset();
}

// BuildAll runs first, so count_ also covers children that were only deferred.
int TMyTreeNodes::Count() {
  BuildAll();
  return count_;
}

// Pre-order successor: the first child, else the next sibling of the nearest ancestor that has
// one; null after the last node. Only built children are visited.
TMyTreeNode* TMyTreeNodes::NextInOrder(TMyTreeNode* node) {
  if (!node->children_.empty()) return node->children_.front().get();
  while (node != top_.get()) {
    TMyTreeNode* p = node->parent_;
    const size_t next = static_cast<size_t>(node->index_) + 1;
    if (next < p->children_.size()) return p->children_[next].get();
    node = p;
  }
  return nullptr;
}

// Pre-order predecessor: the parent of a first child (null at the top), else the deepest last
// descendant of the previous sibling.
TMyTreeNode* TMyTreeNodes::PrevInOrder(TMyTreeNode* node) {
  TMyTreeNode* p = node->parent_;
  if (node->index_ == 0) return p == top_.get() ? nullptr : p;
  TMyTreeNode* n = p->children_[node->index_ - 1].get();
  while (!n->children_.empty()) n = n->children_.back().get();
  return n;
}

// The cached position keeps steps cheap: after Item(5), Item(4) steps back once and Item(6) steps
// forward once from the cached node; a lower index restarts from the first top node. Touched
// clears the cache on each structural change.
TMyTreeNode* TMyTreeNodes::Item(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("Invalid index");
  TMyTreeNode* node;
  int at;
  if (lastNode_ && index == lastIndex_ - 1) {
    node = PrevInOrder(lastNode_);
    at = index;
  } else if (lastNode_ && index >= lastIndex_) {
    node = lastNode_;
    at = lastIndex_;
  } else {
    node = TopItem(0);
    at = 0;
  }
  for (; at < index; ++at) node = NextInOrder(node);
  lastNode_ = node;
  lastIndex_ = index;
  return node;
}

void TMyTreeNodes::SetSelected(TMyTreeNode* node) {
  if (selected_ == node) return;
  selected_ = node;
  if (!Quiet()) view_->NodeSelected(node);
}

// The user's change is recorded without an echo to the view; a node still childless after building
// stays closed.
void TMyTreeNodes::ExpandedChangedByView(TMyTreeNode* node, bool expanded) {
  if (expanded) BuildChildren(*node);
  node->expanded_ = expanded && !node->children_.empty();
}

void TMyTreeNodes::FullExpand() {
  BuildAll();
  for (TMyTreeNode* n = TopItem(0); n; n = NextInOrder(n)) n->expanded_ = !n->children_.empty();
  if (!Quiet()) view_->AllExpanded(true);
}

void TMyTreeNodes::FullCollapse() {
  // Nodes whose children were never built were never open.
  for (TMyTreeNode* n = TopItem(0); n; n = NextInOrder(n)) n->expanded_ = false;
  if (!Quiet()) view_->AllExpanded(false);
}

// Only the outermost call resets the view, and none while a filler runs; EndUpdate applies the
// same test on the way out.
void TMyTreeNodes::BeginUpdate() {
  if (updating_++ == 0 && view_ && filling_ == 0) view_->BeginReset();
}

void TMyTreeNodes::EndUpdate() {
  if (--updating_ == 0 && view_ && filling_ == 0) view_->EndReset();
}

// pending_ is cleared before the filler runs, so the AddChild calls it makes, which build the same
// holder again, return at once instead of recursing. Without a filler the pending count is dropped
// and the node stays childless.
void TMyTreeNodes::BuildChildren(TMyTreeNode& node) {
  if (node.pending_ == 0) return;
  const int count = node.pending_;
  node.pending_ = 0;
  --deferred_;
  if (!filler_) return;
  // filling_ makes the collection Quiet, so the filler's inserts send nothing to the view.
  ++filling_;
  filler_(node, count);
  --filling_;
  Touched();
}

void TMyTreeNodes::BuildAll() {
  // Nodes the filler adds lie ahead of the walk, so deferred grandchildren are built by the same
  // pass.
  if (deferred_ == 0) return;
  for (TMyTreeNode* n = TopItem(0); n; n = NextInOrder(n)) BuildChildren(*n);
}
