/*
 * Gives each record class the table of named fields it writes to and reads from the stream, copies
 * and searches trees of TCodeOb nodes, and keeps the id counter in a root list's attribute object.
 * Each Props table is built once on its first call and then shared. RegisterRecordClasses makes a
 * factory for each class, found by its name. CopyMe and PasteObject call each other to copy a node
 * together with its whole subtree.
 */
#include "store/records.h"

#include "platform/text.h"

namespace {

const std::vector<std::string>& DocTypeNames() {
  // A NodeStyle is stored as its position here: value 1 is written as DtDoc, so this order has to
  // follow the TDocType values.
  static const std::vector<std::string> names{"DtFolder", "DtDoc", "DtXls"};
  return names;
}

template <typename T>
T& As(TVrOb& o) {
  // The cast does not check the type; a field accessor must only get an object of the class that
  // owns its table.
  return static_cast<T&>(o);
}

// The id counter of a root list, attaching a TAttOb with ID 1 when there is none.
TAttOb& CounterOf(tvrlist& root) {
  // Reading the counter of a list that has no attribute object attaches one, which changes the
  // list; its counter starts at 1.
  if (!root.AttOb) {
    auto att = std::make_unique<TAttOb>();
    att->ID = 1;
    root.AttOb = std::move(att);
  }
  // An attribute object of any other class, such as TGcAttOb, throws rather than being replaced.
  auto* att = dynamic_cast<TAttOb*>(root.AttOb.get());
  if (!att) throw StoreError(std::string("attribute object is a ") + root.AttOb->ClassName() + ", not a TAttOb");
  return *att;
}

// Depth-first search that tests a node before its children. Items that are not TCodeOb are skipped
// together with their subtrees.
template <typename Match>
TCodeOb* FindFirst(const tvrlist* list, const Match& match) {
  if (!list) return nullptr;
  for (const TVrObPtr& ob : list->Items()) {
    auto* node = dynamic_cast<TCodeOb*>(ob.get());
    if (!node) continue;
    if (match(*node)) return node;
    if (TCodeOb* found = FindFirst(node->ChildList.get(), match)) return found;
  }
  return nullptr;
}

}  // namespace

const PropTable& TGcOb::Props() const {
  static const PropTable props = Extend({
      {.name = "CreDate", .kind = PropKind::Float, .real = [](TVrOb& o) { return &As<TGcOb>(o).CreDate; }},
      {.name = "Id", .kind = PropKind::Integer, .integer = [](TVrOb& o) { return &As<TGcOb>(o).Id; }},
  });
  return props;
}

const PropTable& TGcAttOb::Props() const {
  static const PropTable props = Extend({
      {.name = "Count", .kind = PropKind::Integer, .integer = [](TVrOb& o) { return &As<TGcAttOb>(o).Count; }},
      {.name = "PassWord", .kind = PropKind::Text, .text = [](TVrOb& o) { return &As<TGcAttOb>(o).PassWord; }},
  });
  return props;
}

// IsExpand is stored as an index into BoolNames (0 or 1), and any nonzero value that is read
// becomes true.
const PropTable& TCodeOb::Props() const {
  static const PropTable props = Extend({
      {.name = "ID", .kind = PropKind::Integer, .integer = [](TVrOb& o) { return &As<TCodeOb>(o).ID; }},
      {.name = "NodeID", .kind = PropKind::Integer, .integer = [](TVrOb& o) { return &As<TCodeOb>(o).NodeID; }},
      {.name = "NodeStyle",
       .kind = PropKind::Enum,
       .enumNames = &DocTypeNames(),
       .getEnum = [](const TVrOb& o) -> int32_t { return static_cast<const TCodeOb&>(o).NodeStyle; },
       .setEnum = [](TVrOb& o, int32_t v) { As<TCodeOb>(o).NodeStyle = static_cast<TDocType>(v); }},
      {.name = "ChildList", .kind = PropKind::ObjList, .list = [](TVrOb& o) { return &As<TCodeOb>(o).ChildList; }},
      {.name = "Text", .kind = PropKind::Text, .text = [](TVrOb& o) { return &As<TCodeOb>(o).Text; }},
      {.name = "IsExpand",
       .kind = PropKind::Enum,
       .enumNames = &BoolNames(),
       .getEnum = [](const TVrOb& o) -> int32_t { return static_cast<const TCodeOb&>(o).IsExpand ? 1 : 0; },
       .setEnum = [](TVrOb& o, int32_t v) { As<TCodeOb>(o).IsExpand = v != 0; }},
  });
  return props;
}

const PropTable& TAttOb::Props() const {
  static const PropTable props = Extend({
      {.name = "ID", .kind = PropKind::Integer, .integer = [](TVrOb& o) { return &As<TAttOb>(o).ID; }},
      {.name = "PassWord", .kind = PropKind::Text, .text = [](TVrOb& o) { return &As<TAttOb>(o).PassWord; }},
  });
  return props;
}

// Copies only the plain fields, never ChildList; CopyMe copies the subtree. A null on either side
// does nothing.
void TCodeOb::AssignAObToBOb(const TCodeOb* a, TCodeOb* b) {
  if (!a || !b) return;
  b->Mc = a->Mc;
  b->ID = a->ID;
  b->NodeStyle = a->NodeStyle;
  b->NodeID = a->NodeID;
  b->Text = a->Text;
  b->IsExpand = a->IsExpand;
}

// Gives null when the element is of a different class.
TGcOb* TGcList::GetObject(int index) const { return dynamic_cast<TGcOb*>(ObAt(index)); }

TGcAttOb* TGcList::GetAttOb() const { return dynamic_cast<TGcAttOb*>(AttOb.get()); }

TCodeOb* TCodeList::GetObject(int index) const { return dynamic_cast<TCodeOb*>(ObAt(index)); }

TAttOb* TCodeList::GetAttOb() const { return dynamic_cast<TAttOb*>(AttOb.get()); }

int32_t TCodeList::GetMaxId() { return ::GetMaxId(*this); }

int32_t TCodeList::IncMaxId() { return ::IncMaxId(*this); }

// An empty ChildList gives an empty new list, and a null one stays null. Children that are not
// TCodeOb are dropped. The recursion goes as deep as the tree.
TVrObPtr TCodeList::CopyMe(const TCodeOb& node) {
  auto copy = std::make_unique<TCodeOb>();
  TCodeOb::AssignAObToBOb(&node, copy.get());
  if (node.ChildList) {
    auto children = std::make_unique<TCodeList>();
    for (const TVrObPtr& child : node.ChildList->Items()) {
      if (auto* childNode = dynamic_cast<const TCodeOb*>(child.get())) children->PasteObject(*childNode);
    }
    copy->ChildList = std::move(children);
  }
  return copy;
}

int TCodeList::PasteObject(const TCodeOb& node) { return AddOb(CopyMe(node)); }

// Matches Mc exactly, where FindNodeOb trims. On a duplicate it shows the message before answering
// true.
bool FindOb(const tvrlist* list, const std::string& name) {
  if (!FindFirst(list, [&](const TCodeOb& n) { return n.Mc == name; })) return false;
  StoreMessage("呵呵，不好意思，该节点名已经存在！请重新起名！");
  return true;
}

// Both the name searched for and each node's Mc go through TrimBlanks before they are compared.
TCodeOb* FindNodeOb(const tvrlist* list, const std::string& name) {
  const std::string wanted = TrimBlanks(name);
  return FindFirst(list, [&](const TCodeOb& n) { return TrimBlanks(n.Mc) == wanted; });
}

int32_t GetMaxId(tvrlist& root) { return CounterOf(root).ID; }

int32_t IncMaxId(tvrlist& root) {
  int32_t& id = CounterOf(root).ID;
  // 2147483647 becomes -2147483648.
  id = static_cast<int32_t>(static_cast<uint32_t>(id) + 1);  // a file may hold any counter: wrap, never overflow
  return id;
}

// The reader and WriteFieldTable find a class only by a name registered here, so each name must be
// the class name used in streams.
void RegisterRecordClasses() {
  ClassRegistry::Register("TGcOb", [] { return TVrObPtr(std::make_unique<TGcOb>()); });
  ClassRegistry::Register("TCodeOb", [] { return TVrObPtr(std::make_unique<TCodeOb>()); });
  ClassRegistry::Register("TGcAttOb", [] { return TVrObPtr(std::make_unique<TGcAttOb>()); });
  ClassRegistry::Register("TAttOb", [] { return TVrObPtr(std::make_unique<TAttOb>()); });
}
