/*
 * Converts store lists and records to and from JSON. A list is {"att": record or null, "elements":
 * [records]} and a record is {"class": name, "fields": {property: value}}, each value shaped by
 * its property's kind from the class's property table; object lists nest by recursion. Reading
 * builds records through the class registry and throws JsonInputError with the path where the
 * input went wrong, such as list.elements[2].fields.Name. Non-finite reals travel as the strings
 * NaN, Infinity and -Infinity.
 */
#include "libraryjson.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "store/objstream.h"

namespace {

constexpr const char* kNaN = "NaN";
constexpr const char* kInfinity = "Infinity";
constexpr const char* kMinusInfinity = "-Infinity";

Json RealToJson(double v) {
  // JSON has no NaN or infinities, so these travel as strings and RealFromJson turns them back.
  if (std::isnan(v)) return kNaN;
  if (std::isinf(v)) return v > 0 ? kInfinity : kMinusInfinity;
  return v;
}

Json ValueToJson(const PropInfo& p, TVrOb& ob) {
  switch (p.kind) {
    case PropKind::Text:
      return *p.text(ob);
    case PropKind::Integer:
    case PropKind::Set:
      return *p.integer(ob);
    case PropKind::Float:
      return RealToJson(*p.real(ob));
    case PropKind::Enum: {
      int32_t v = p.getEnum(ob);
      const std::vector<std::string>& names = *p.enumNames;
      // An enum value inside the name table is written as its name; one outside it, such as -1, is
      // written as the bare number.
      return v >= 0 && v < static_cast<int32_t>(names.size()) ? Json(names[v]) : Json(v);
    }
    case PropKind::ObjList:
      return ListToJson(p.list(ob)->get());
    case PropKind::Event:
      // Events hold no data, and RecordToJson never asks for them.
      break;
  }
  return nullptr;
}

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw JsonInputError(where + ": " + what); }

// The members of an object, refusing any key that is not one of `known`.
void CheckKeys(const Json& j, const std::string& where, std::initializer_list<const char*> known) {
  if (!j.is_object()) Fail(where, "expected an object");
  for (const auto& [key, value] : j.items()) {
    bool ok = false;
    for (const char* k : known) ok = ok || key == k;
    if (!ok) Fail(where, "unknown member \"" + key + "\"");
  }
}

int32_t IntFromJson(const Json& v, const std::string& where) {
  // Unsigned JSON numbers are checked on their own, because a value above INT64_MAX would not fit
  // get<int64_t>; 2147483648 is refused here.
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
      Fail(where, "beyond the 32-bit range");
    }
    return static_cast<int32_t>(v.get<uint64_t>());
  }
  if (!v.is_number_integer()) Fail(where, "expected an integer");
  int64_t i = v.get<int64_t>();
  if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
    Fail(where, "beyond the 32-bit range");
  }
  return static_cast<int32_t>(i);
}

double RealFromJson(const Json& v, const std::string& where) {
  // Any JSON number is accepted, integers included, so 3 reads as 3.0.
  if (v.is_number()) return v.get<double>();
  if (v == kNaN) return std::numeric_limits<double>::quiet_NaN();
  if (v == kInfinity) return std::numeric_limits<double>::infinity();
  if (v == kMinusInfinity) return -std::numeric_limits<double>::infinity();
  Fail(where, "expected a number");
}

// Declared ahead because SetValue and ListAt call each other through nested object lists.
std::unique_ptr<tvrlist> ListAt(const Json& j, const std::string& where, int depth);

void SetValue(TVrOb& ob, const PropInfo& p, const Json& v, const std::string& where, int depth) {
  switch (p.kind) {
    case PropKind::Text:
      if (!v.is_string()) Fail(where, "expected a text");
      *p.text(ob) = v.get<std::string>();
      return;
    case PropKind::Integer:
    case PropKind::Set:
      *p.integer(ob) = IntFromJson(v, where);
      return;
    case PropKind::Float:
      *p.real(ob) = RealFromJson(v, where);
      return;
    case PropKind::Enum: {
      if (!v.is_string()) Fail(where, "expected a name");
      const std::string name = v.get<std::string>();
      const std::vector<std::string>& names = *p.enumNames;
      for (size_t i = 0; i < names.size(); ++i) {
        // Names match without regard to case, and the first match in the table sets the value.
        if (SameNameIgnoringCase(names[i], name)) {
          p.setEnum(ob, static_cast<int32_t>(i));
          return;
        }
      }
      std::string known;
      for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
      Fail(where, "\"" + name + "\" is not one of " + known);
    }
    // Each nested list is one level deeper, and ListAt checks that depth against kMaxListNesting
    // to bound the recursion.
    case PropKind::ObjList:
      *p.list(ob) = ListAt(v, where, depth + 1);
      return;
    case PropKind::Event:
      Fail(where, "an event is not stored");
  }
}

TVrObPtr RecordAt(const Json& j, const std::string& where, int depth) {
  CheckKeys(j, where, {"class", "fields"});
  if (!j.contains("class") || !j["class"].is_string()) Fail(where + ".class", "expected a class name");
  const std::string className = j["class"].get<std::string>();
  ClassRegistry::Factory make = ClassRegistry::Find(className);
  if (!make) Fail(where + ".class", "class \"" + className + "\" is not registered");
  TVrObPtr ob = make();
  // Without fields, the record keeps the values its factory gave it; given fields set only those
  // properties.
  if (!j.contains("fields")) return ob;
  const Json& fields = j["fields"];
  if (!fields.is_object()) Fail(where + ".fields", "expected an object");
  std::set<const PropInfo*> seen;
  for (const auto& [name, value] : fields.items()) {
    const std::string at = where + ".fields." + name;
    const PropInfo* p = ob->FindProp(name);
    if (!p || p->kind == PropKind::Event) Fail(at, std::string("class ") + ob->ClassName() + " has no such property");
    // Repeats are judged by the property found, so two keys that FindProp resolves to one property
    // are refused too.
    if (!seen.insert(p).second) Fail(at, "property given twice");
    SetValue(*ob, *p, value, at, depth);
  }
  return ob;
}

std::unique_ptr<tvrlist> ListAt(const Json& j, const std::string& where, int depth) {
  if (j.is_null()) return nullptr;
  // Null stands for a missing list and is not counted against the depth.
  if (depth > kMaxListNesting) Fail(where, "lists nested deeper than " + std::to_string(kMaxListNesting) + " levels");
  CheckKeys(j, where, {"att", "elements"});
  auto list = std::make_unique<tvrlist>();
  if (j.contains("att") && !j["att"].is_null()) list->AttOb = RecordAt(j["att"], where + ".att", depth);
  if (!j.contains("elements")) return list;
  const Json& elements = j["elements"];
  if (!elements.is_array()) Fail(where + ".elements", "expected an array");
  for (size_t i = 0; i < elements.size(); ++i) {
    const std::string at = where + ".elements[" + std::to_string(i) + "]";
    TVrObPtr ob = RecordAt(elements[i], at, depth);
    // The stream holds one field table per list.
    if (list->Count() > 0 && &ob->Props() != &list->ObAt(0)->Props()) {
      Fail(at, std::string("a list holds records of one class; this one is a ") + ob->ClassName() + ", the first a " +
                   list->ObAt(0)->ClassName());
    }
    list->AddOb(std::move(ob));
  }
  return list;
}

}  // namespace

Json RecordToJson(TVrOb& ob) {
  Json fields = Json::object();
  for (const PropInfo& p : ob.Props()) {
    if (p.kind != PropKind::Event) fields[p.name] = ValueToJson(p, ob);
  }
  return Json{{"class", ob.ClassName()}, {"fields", std::move(fields)}};
}

Json ListToJson(const tvrlist* list) {
  if (!list) return nullptr;
  Json elements = Json::array();
  for (const TVrObPtr& ob : list->Items()) elements.push_back(RecordToJson(*ob));
  // A list with no attribute record writes att as null; ListAt reads a null or absent att as none.
  return Json{{"att", list->AttOb ? RecordToJson(*list->AttOb) : Json(nullptr)}, {"elements", std::move(elements)}};
}

// The top list is depth 0; a list nested more than kMaxListNesting levels below it is refused.
std::unique_ptr<tvrlist> ListFromJson(const Json& j, const std::string& where) { return ListAt(j, where, 0); }
