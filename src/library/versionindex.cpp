/*
 * Turns the version index into JSON text and back. IndexText writes each document with its
 * versions and, when it has one, its seen file. ParseIndex first parses the text without letting
 * the parser throw. The readers below then walk the result and throw Unsound at the first missing
 * field, wrong type, number out of range, bad hash, repeated id or k that does not rise. That,
 * like any json exception, makes ParseIndex give nothing, so a text gives a whole index or none:
 * no part of a damaged one is kept.
 */
#include "library/versionindex.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>
#include <utility>

#include "platform/sha256.h"

using json = nlohmann::json;

namespace {

// Written into every index; any other format value makes ParseIndex give nothing.
constexpr int kFormat = 1;

// In the order of VersionSource.
constexpr std::array<const char*, 5> kSourceNames = {"open", "change", "sweep", "restore", "save"};

// Thrown by the readers below at the first thing an index may not hold.
struct Unsound {};

const json& Field(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw Unsound{};
  return *it;
}

// The integer under key, within least and most, both included. An unsigned JSON number above most
// is refused before it is taken as int64_t; with the default most, a value of 2^63 is refused
// rather than read as a negative number.
int64_t Integer(const json& object, const char* key, int64_t least = std::numeric_limits<int64_t>::min(),
                int64_t most = std::numeric_limits<int64_t>::max()) {
  const json& value = Field(object, key);
  if (!value.is_number_integer() || (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(most)))
    throw Unsound{};
  const auto n = value.get<int64_t>();
  if (n < least || n > most) throw Unsound{};
  return n;
}

std::string Text(const json& object, const char* key) {
  const json& value = Field(object, key);
  if (!value.is_string()) throw Unsound{};
  return value.get<std::string>();
}

std::string Hash(const json& value) {
  // The reference is looked at before any copy is made; IsSha256Hex decides what counts as a hash.
  if (!value.is_string() || !IsSha256Hex(value.get_ref<const std::string&>())) throw Unsound{};
  return value.get<std::string>();
}

const json& Array(const json& object, const char* key) {
  const json& value = Field(object, key);
  if (!value.is_array()) throw Unsound{};
  return value;
}

// A name maps back to the enum by its place in kSourceNames, so the names must stay in the enum's
// order. An unknown name makes the whole index unsound.
VersionSource SourceNamed(const std::string& name) {
  for (size_t i = 0; i < kSourceNames.size(); ++i)
    if (name == kSourceNames[i]) return static_cast<VersionSource>(i);
  throw Unsound{};
}

// Indexes kSourceNames by the enum's value: Open gives "open", Save gives "save".
const char* NameOf(VersionSource source) { return kSourceNames[static_cast<size_t>(source)]; }

Version ReadVersion(const json& j) {
  if (!j.is_object()) throw Unsound{};
  Version v;
  // k counts from 1, so 0 or a negative k is unsound; the upper bound keeps the cast to int32_t
  // exact.
  v.k = static_cast<int32_t>(Integer(j, "k", 1, std::numeric_limits<int32_t>::max()));
  v.time = Integer(j, "time");
  // An empty file has size 0; below that is unsound.
  v.size = Integer(j, "size", 0);
  v.sha256 = Hash(Field(j, "sha256"));
  v.file = Text(j, "file");
  v.source = SourceNamed(Text(j, "source"));
  // label is optional, as VersionJson leaves it out when it is empty.
  if (j.contains("label")) v.label = Text(j, "label");
  // Every element of chunks must be a hash; an empty array gives a version with no chunks.
  for (const json& chunk : Array(j, "chunks")) v.chunks.push_back(Hash(chunk));
  return v;
}

SeenFile ReadSeen(const json& j) {
  if (!j.is_object()) throw Unsound{};
  SeenFile seen;
  seen.size = Integer(j, "size", 0);
  seen.modifiedNs = Integer(j, "mtimeNs");
  const json& inode = Field(j, "inode");
  // A negative or fractional inode is unsound.
  if (!inode.is_number_unsigned()) throw Unsound{};
  seen.inode = inode.get<uint64_t>();
  seen.sha256 = Hash(Field(j, "sha256"));
  return seen;
}

VersionIndex ReadIndex(const json& root) {
  if (!root.is_object() || Integer(root, "format") != kFormat) throw Unsound{};
  VersionIndex index;
  for (const json& doc : Array(root, "documents")) {
    if (!doc.is_object()) throw Unsound{};
    const auto id = static_cast<int32_t>(
        Integer(doc, "id", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    // try_emplace tells a repeated id: a second document of id 5 makes the whole index unsound
    // rather than replacing the first.
    const auto [entry, first] = index.try_emplace(id);
    if (!first) throw Unsound{};
    DocumentHistory& history = entry->second;
    for (const json& version : Array(doc, "versions")) {
      history.versions.push_back(ReadVersion(version));
      // Each k must be above the one before: 1, 2, 5 reads, while 1, 3, 3 or 2, 1 does not.
      // PlaceOf in versionstore.cpp relies on this order for its binary search.
      if (history.versions.size() > 1 && history.versions.end()[-2].k >= history.versions.back().k) throw Unsound{};
    }
    // doc["seen"] is reached only after contains found the key.
    if (doc.contains("seen")) history.seen = ReadSeen(doc["seen"]);
  }
  return index;
}

json VersionJson(const Version& v) {
  json j = {{"k", v.k},           {"time", v.time}, {"size", v.size},
            {"sha256", v.sha256}, {"file", v.file}, {"source", NameOf(v.source)},
            {"chunks", v.chunks}};
  if (!v.label.empty()) j["label"] = v.label;
  return j;
}

}  // namespace

// Documents come out in rising id, the map's order; versions come out in their stored order.
std::string IndexText(const VersionIndex& index) {
  json documents = json::array();
  for (const auto& [id, history] : index) {
    json doc = {{"id", id}, {"versions", json::array()}};
    for (const Version& v : history.versions) doc["versions"].push_back(VersionJson(v));
    if (history.seen) {
      const SeenFile& seen = *history.seen;
      doc["seen"] = {{"size", seen.size}, {"mtimeNs", seen.modifiedNs}, {"inode", seen.inode}, {"sha256", seen.sha256}};
    }
    documents.push_back(std::move(doc));
  }
  const json root = {{"format", kFormat}, {"documents", std::move(documents)}};
  // A file name that is not UTF-8 is kept with U+FFFD where its bytes were not: it is
  // only shown.
  return root.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<VersionIndex> ParseIndex(std::string_view text) {
  // The false argument makes parse return a discarded value on bad syntax instead of throwing.
  const json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) return std::nullopt;
  try {
    return ReadIndex(root);
  } catch (const Unsound&) {
    return std::nullopt;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}
