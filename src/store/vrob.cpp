/*
 * Implements the store core: case-insensitive name matching, the class registry,
 * property-table-driven copying of records, and the operations of tvrlist. The registry is a
 * function-local vector of name and factory pairs, searched linearly in registration order.
 * CopySelf and DupOb both build a blank record through the registry and fill it with CopyValues;
 * they differ only in how object-list properties are copied. Each removal from a tvrlist (TakeOb,
 * DeleteOb, FreeAllOb) and each list destruction bumps the process-wide loss counter that Losses
 * reports.
 */
#include "store/vrob.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/prompts.h"
#include "platform/text.h"

namespace {

struct RegisteredClass {
  std::string name;
  ClassRegistry::Factory make;
};

// The registry is built on first use, so a class can be registered from any point, including
// another static initializer.
std::vector<RegisteredClass>& Registry() {
  static std::vector<RegisteredClass> classes;
  return classes;
}

// The record AddBlankOb appends: a plain TVrOb with only its name. Its class is
// not registered, as the base class never is.
class BlankVrOb : public TVrOb {
 public:
  const char* ClassName() const override { return "TVrOb"; }
  const PropTable& Props() const override { return TVrOb::BaseProps(); }
  TVrObPtr New() const override { return std::make_unique<BlankVrOb>(); }
};

// Deep gives every object-list property a full new list. ByList copies each element with the
// source list's DupOb, and skips a null or empty list, leaving the blank record's own value.
enum class ListCopy { Deep, ByList };

// Copies every persisted value of `from` into the blank record `to` of the same
// class; object lists as `mode` says (see CopySelf and DupOb).
void CopyValues(const TVrOb& from, TVrOb& to, ListCopy mode) {
  // The accessors take a non-const TVrOb&, so the source is cast but only read.
  auto& src = const_cast<TVrOb&>(from);  // the accessors are shared by reads and writes
  for (const PropInfo& p : from.Props()) {
    switch (p.kind) {
      case PropKind::Text:
        *p.text(to) = *p.text(src);
        break;
      case PropKind::Integer:
      case PropKind::Set:
        *p.integer(to) = *p.integer(src);
        break;
      case PropKind::Float:
        *p.real(to) = *p.real(src);
        break;
      case PropKind::Enum:
        p.setEnum(to, p.getEnum(src));
        break;
      case PropKind::ObjList: {
        const tvrlist* list = p.list(src)->get();
        // A null source list still yields an empty plain tvrlist, so the copy never holds null
        // here, whatever the source's list type was.
        if (mode == ListCopy::Deep) {
          auto copy = std::make_unique<tvrlist>();
          if (list) {
            for (const TVrObPtr& ob : list->Items()) copy->AddOb(ob->CopySelf());
          }
          *p.list(to) = std::move(copy);
        } else if (list && list->Count() > 0) {
          auto copy = std::make_unique<tvrlist>();
          for (const TVrObPtr& ob : list->Items()) copy->AddOb(list->DupOb(ob.get()));
          *p.list(to) = std::move(copy);
        }
        break;
      }
      // Events carry no persisted value.
      case PropKind::Event:
        break;
    }
  }
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Equal bytes, including two empty names, match without the folding loop. Only a to z are
  // folded, so "beginhead" matches "BeginHead" while other bytes must be equal.
  if (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

const std::vector<std::string>& BoolNames() {
  static const std::vector<std::string> names{"False", "True"};
  return names;
}

const PropTable& TVrOb::BaseProps() {
  static const PropTable props{
      PropInfo{.name = "Mc", .kind = PropKind::Text, .text = [](TVrOb& o) { return &o.Mc; }},
  };
  return props;
}

// The base table comes first, so Mc always precedes a class's own properties.
PropTable TVrOb::Extend(std::initializer_list<PropInfo> own) {
  PropTable props = BaseProps();
  props.insert(props.end(), own);
  return props;
}

// Goes through the registry by class name, so it throws StoreError when this record's class is not
// registered.
TVrObPtr TVrOb::CopySelf() const {
  TVrObPtr copy = ClassRegistry::Create(ClassName());
  CopyValues(*this, *copy, ListCopy::Deep);
  return copy;
}

const PropInfo* TVrOb::FindProp(std::string_view name) const {
  for (const PropInfo& p : Props()) {
    if (SameNameIgnoringCase(p.name, name)) return &p;
  }
  return nullptr;
}

// Registering a known name in any letter case replaces only the factory and keeps the first
// spelling and position, so repeated registration is harmless.
void ClassRegistry::Register(const char* className, Factory make) {
  for (RegisteredClass& c : Registry()) {
    if (SameNameIgnoringCase(c.name, className)) {
      c.make = make;
      return;
    }
  }
  Registry().push_back({className, make});
}

ClassRegistry::Factory ClassRegistry::Find(std::string_view className) {
  for (const RegisteredClass& c : Registry()) {
    if (SameNameIgnoringCase(c.name, className)) return c.make;
  }
  return nullptr;
}

TVrObPtr ClassRegistry::Create(std::string_view className) {
  Factory make = Find(className);
  // Unlike Find, an unknown name throws, carrying the name in the message.
  if (!make) throw StoreError("class not registered: " + std::string(className));
  return make();
}

std::vector<std::string> ClassRegistry::Names() {
  std::vector<std::string> names;
  for (const RegisteredClass& c : Registry()) names.push_back(c.name);
  return names;
}

void StoreMessage(const std::string& text) { ShowMessage(text, kTitleMorv); }

TVrOb* tvrlist::ObAt(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[index].get();
}

int tvrlist::AddOb(TVrObPtr ob) {
  items_.push_back(std::move(ob));
  return Count() - 1;
}

void tvrlist::InsertOb(int index, TVrObPtr ob) {
  // Out-of-range indexes are clamped: -3 inserts at the front, and 99 in a two-element list
  // appends.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, std::move(ob));
}

void tvrlist::DeleteOb(int index) { TakeOb(index); }

// Destruction counts as a loss, so a paused walk can tell that its pointers may be gone.
tvrlist::~tvrlist() { Lost(); }

TVrObPtr tvrlist::TakeOb(int index) {
  // A bad index returns null and counts no loss.
  if (index < 0 || index >= Count()) return nullptr;
  TVrObPtr ob = std::move(items_[index]);
  items_.erase(items_.begin() + index);
  Lost();
  return ob;
}

void tvrlist::Exchange(int a, int b) {
  if (a < 0 || b < 0 || a >= Count() || b >= Count()) return;
  std::swap(items_[a], items_[b]);
}

// For example, on [a,b,c,d], from 1 to 3 gives [a,c,d,b], and from 3 to 1 gives [a,d,b,c].
void tvrlist::Move(int from, int to) {
  if (from < 0 || to < 0 || from >= Count() || to >= Count() || from == to) return;
  if (from < to) {
    std::rotate(items_.begin() + from, items_.begin() + from + 1, items_.begin() + to + 1);
  } else {
    std::rotate(items_.begin() + to, items_.begin() + from, items_.begin() + from + 1);
  }
}

int tvrlist::IndexOf(const TVrOb* ob) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[i].get() == ob) return i;
  }
  return -1;
}

TVrOb* tvrlist::AddBlankOb() { return ObAt(AddOb(std::make_unique<BlankVrOb>())); }

TVrObPtr tvrlist::CopyObAt(int index, std::string_view className) const {
  const TVrOb* ob = ObAt(index);
  // A bad index or unknown class returns null before the type check. Only a registered class that
  // differs from the element's throws.
  if (!ob || !ClassRegistry::Find(className)) return nullptr;
  if (!SameNameIgnoringCase(ob->ClassName(), className)) {
    throw StoreError(std::string("element is a ") + ob->ClassName() + ", not a " + std::string(className));
  }
  return DupOb(ob);
}

TVrObPtr tvrlist::DupOb(const TVrOb* ob) const {
  if (!ob) return nullptr;
  TVrObPtr copy = ClassRegistry::Create(ob->ClassName());
  CopyValues(*ob, *copy, ListCopy::ByList);
  return copy;
}

TVrOb* tvrlist::NewVrob(std::string_view className) {
  TVrObPtr ob = CreateVrob(className);
  if (!ob) return nullptr;
  return ObAt(AddOb(std::move(ob)));
}

TVrObPtr tvrlist::CreateVrob(std::string_view className) const {
  ClassRegistry::Factory make = ClassRegistry::Find(className);
  // Unlike ClassRegistry::Create, this tells the user and returns null instead of throwing.
  if (!make) {
    StoreMessage(std::string(className) + " 类没有注册");
    return nullptr;
  }
  return make();
}

std::string tvrlist::FirstClassName() const { return items_.empty() ? std::string() : items_[0]->ClassName(); }

void tvrlist::FreeAllOb() {
  // An empty list returns here and keeps its attribute object. Otherwise the elements are popped
  // last first, counting one loss in all.
  if (items_.empty()) return;
  AttOb.reset();
  while (!items_.empty()) items_.pop_back();
  Lost();
}

void tvrlist::Reserve(size_t n) { items_.reserve(n); }
