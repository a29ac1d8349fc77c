// Object store core: self-describing persistent records (TVrOb), ordered lists of
// records (tvrlist), property descriptors and the class registry.
//
// Every record class declares an ordered table of persisted properties (inherited
// ones first). The object stream writes any registered record from that table and
// rebuilds it from its class name alone. Lists own their elements and their
// attribute object; records own the lists held in their object-list properties.
// Releasing is destruction of the owning smart pointer.
//
// All text inside the program is UTF-8; the conversion to the files' code page
// happens only at the stream boundary.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TVrOb;
class tvrlist;
using TVrObPtr = std::unique_ptr<TVrOb>;
using TVrListPtr = std::unique_ptr<tvrlist>;

// Raised for store failures that reach the caller: an unregistered class name,
// an unknown enumeration name, a damaged stream.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A stream that would pass the store's limits (nesting depth, memory): always
// reaches the caller of a load, wherever in the stream it happens.
class StoreLimitError : public StoreError {
 public:
  using StoreError::StoreError;
};

// Kind codes as the field tables of the stream store them. Events are never persisted.
enum class PropKind : int32_t { Text = 1, Integer = 2, Float = 3, Enum = 4, ObjList = 5, Set = 6, Event = 7 };

// One persisted property: its name, kind and typed access to the value on an object.
// Exactly the accessor that matches the kind is set.
struct PropInfo {
  const char* name;
  PropKind kind;
  const std::vector<std::string>* enumNames = nullptr;  // Enum: names in value order
  std::string* (*text)(TVrOb&) = nullptr;               // Text
  int32_t* (*integer)(TVrOb&) = nullptr;                // Integer, Set
  double* (*real)(TVrOb&) = nullptr;                    // Float
  int32_t (*getEnum)(const TVrOb&) = nullptr;           // Enum: current value index
  void (*setEnum)(TVrOb&, int32_t) = nullptr;           // Enum: set by value index
  TVrListPtr* (*list)(TVrOb&) = nullptr;                // ObjList
};

// The persisted properties of one class, inherited first, in declaration order.
using PropTable = std::vector<PropInfo>;

class TVrOb {
 public:
  virtual ~TVrOb() = default;

  std::string Mc;  // the record's name

  virtual const char* ClassName() const = 0;
  virtual const PropTable& Props() const = 0;
  // A new blank record of the same class.
  virtual TVrObPtr New() const = 0;

  // Deep copy: values copied unchanged (ids included); every object-list property
  // gets a new plain tvrlist, also where this record holds none.
  TVrObPtr CopySelf() const;

  // The property of that name (ASCII letter case ignored), or null.
  const PropInfo* FindProp(std::string_view name) const;

  // The persisted properties of TVrOb itself (Mc), and a table of those followed
  // by a derived class's own.
  static const PropTable& BaseProps();
  static PropTable Extend(std::initializer_list<PropInfo> own);
};

// Class registry: name -> factory of blank records. Lookup ignores ASCII letter case.
class ClassRegistry {
 public:
  using Factory = TVrObPtr (*)();
  static void Register(const char* className, Factory make);
  // Null when not registered.
  static Factory Find(std::string_view className);
  // Throws StoreError naming the class when it is not registered.
  static TVrObPtr Create(std::string_view className);
  // The registered names, in registration order.
  static std::vector<std::string> Names();
};

// Names compared with ASCII letters upper-cased, the rule of every class,
// property and keyword lookup of the store.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The names of a truth value: "False", "True".
const std::vector<std::string>& BoolNames();

// Shows a message to the user through the prompts seam (title "Morv 提示");
// the store calls it for NewVrob and FindOb.
void StoreMessage(const std::string& text);

class tvrlist {
 public:
  tvrlist() = default;
  virtual ~tvrlist();
  tvrlist(const tvrlist&) = delete;
  tvrlist& operator=(const tvrlist&) = delete;

  std::string HeadPassword;  // header password of the store file this list came from
  std::string HeadText;      // second header text of that file
  // The progress count of that file's header, none when it had none. SaveFile writes
  // the count it is given instead.
  std::optional<int32_t> HeadCount;
  TVrObPtr AttOb;  // attribute object, or null

  int Count() const { return static_cast<int>(items_.size()); }
  // The element at index, null for an index outside the list.
  TVrOb* ObAt(int index) const;
  int AddOb(TVrObPtr ob);                 // appends; returns the new index
  void InsertOb(int index, TVrObPtr ob);  // before index; at the end when index == Count()
  void DeleteOb(int index);               // releases the element and removes it
  TVrObPtr TakeOb(int index);             // removes the element and hands it to the caller
  void Exchange(int a, int b);
  void Move(int from, int to);         // the element at from ends at index to
  int IndexOf(const TVrOb* ob) const;  // -1 when absent

  TVrOb* AddBlankOb();
  // DupOb of the element at index; null for a bad index or unregistered class name.
  // Throws StoreError when the element is not of that class.
  TVrObPtr CopyObAt(int index, std::string_view className) const;
  // Copy by list: object-list properties copied only where the source holds a non-empty list.
  TVrObPtr DupOb(const TVrOb* ob) const;
  // NewVrob with add true: a blank record of the named class appended to the list
  // (the list owns it). An unregistered name shows name + " 类没有注册" and yields null.
  TVrOb* NewVrob(std::string_view className);
  // NewVrob with add false: the same record, not in the list, owned by the caller.
  TVrObPtr CreateVrob(std::string_view className) const;
  std::string FirstClassName() const;
  // With elements: releases attribute object and elements, last first; else unchanged.
  void FreeAllOb();

  const std::vector<TVrObPtr>& Items() const { return items_; }
  // Room for n elements, so a reader that knows the count allocates once.
  void Reserve(size_t n);

  // How often, in this process, a list lost elements or went away. A walk over records
  // that stops and goes on later compares it to tell whether what it holds may be gone.
  static uint64_t Losses() { return losses_.load(std::memory_order_relaxed); }

 private:
  static void Lost() { losses_.fetch_add(1, std::memory_order_relaxed); }
  static inline std::atomic<uint64_t> losses_{0};
  std::vector<TVrObPtr> items_;
};
