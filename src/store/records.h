// Catalogue and library records: the catalogue (TGcList of TGcOb with TGcAttOb)
// and a library tree (TCodeList of TCodeOb with TAttOb).
#pragma once

#include "store/vrob.h"

// Node kind, written by name.
enum TDocType : int32_t { DtFolder = 0, DtDoc = 1, DtXls = 2 };

// One catalogue entry: one library.
class TGcOb : public TVrOb {
 public:
  double CreDate = 0.0;  // days since 30 Dec 1899, fraction = time of day
  int32_t Id = 0;
  const char* ClassName() const override { return "TGcOb"; }
  const PropTable& Props() const override;
  TVrObPtr New() const override { return std::make_unique<TGcOb>(); }
};

// The catalogue's attribute object: login password and attempt counter.
class TGcAttOb : public TVrOb {
 public:
  int32_t Count = 0;
  std::string PassWord;
  const char* ClassName() const override { return "TGcAttOb"; }
  const PropTable& Props() const override;
  TVrObPtr New() const override { return std::make_unique<TGcAttOb>(); }
};

// One node of a library tree.
class TCodeOb : public TVrOb {
 public:
  int32_t ID = 0;      // document id; folders carry 0
  int32_t NodeID = 0;  // carried, never set
  TDocType NodeStyle = DtFolder;
  TVrListPtr ChildList;  // folder children, may be null
  std::string Text;      // carried, never set
  bool IsExpand = false;
  const char* ClassName() const override { return "TCodeOb"; }
  const PropTable& Props() const override;
  TVrObPtr New() const override { return std::make_unique<TCodeOb>(); }

  bool IsDocument() const { return NodeStyle == DtDoc || NodeStyle == DtXls; }
  tvrlist* GetChildList() { return ChildList.get(); }
  // Copies Mc, ID, NodeStyle, NodeID, Text, IsExpand; B's ChildList stays. Null-safe.
  static void AssignAObToBOb(const TCodeOb* a, TCodeOb* b);
};

// A library's attribute object: the id counter.
class TAttOb : public TVrOb {
 public:
  int32_t ID = 0;  // the id the next new document receives
  std::string PassWord;
  const char* ClassName() const override { return "TAttOb"; }
  const PropTable& Props() const override;
  TVrObPtr New() const override { return std::make_unique<TAttOb>(); }
};

class TGcList : public tvrlist {
 public:
  TGcOb* GetObject(int index) const;  // null outside 0..Count-1
  TGcAttOb* GetAttOb() const;         // null when none
};

class TCodeList : public tvrlist {
 public:
  TCodeOb* GetObject(int index) const;
  TAttOb* GetAttOb() const;
  int32_t GetMaxId();  // attaches a TAttOb with ID 1 when there is none
  int32_t IncMaxId();  // adds one (after attaching as GetMaxId), returns the new value
  // Deep copy of a node (child lists copied as TCodeList, without attribute object).
  static TVrObPtr CopyMe(const TCodeOb& node);
  int PasteObject(const TCodeOb& node);  // appends CopyMe(node); returns its index
};

// Pre-order searches over a list and everything below it (null list allowed).
// FindOb: exact name; shows "呵呵，不好意思，该节点名已经存在！请重新起名！" on a match.
bool FindOb(const tvrlist* list, const std::string& name);
// FindNodeOb: names compared with leading and trailing blanks trimmed on both sides.
TCodeOb* FindNodeOb(const tvrlist* list, const std::string& name);

// Id counter access on any root list: the attribute object is a TAttOb.
int32_t GetMaxId(tvrlist& root);
int32_t IncMaxId(tvrlist& root);

// Registers TGcOb, TCodeOb, TGcAttOb, TAttOb in that order. Idempotent.
void RegisterRecordClasses();
