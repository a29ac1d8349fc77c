// Searching every library of a data folder at once, as the ledger's search line and
// `varnel-tool search DATAFOLDER` do. Each library is read once and kept, with the
// names of its nodes and its content index, while its file does not change, so that
// the next keystroke reads no file; each is searched by name and content as the open
// library is (search.h), one after another, and its results are told as soon as it is
// done. A library with a password is read only with its password given: without it,
// it is told as locked and its nodes stay unseen.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/search.h"
#include "library/searchquery.h"
#include "store/records.h"

struct LibraryToSearch {
  std::string name;
  std::optional<std::string> password;  // for a library that has one, when known
};

// A node found, as the results show it and as the workspace finds it again.
struct FoundNode {
  int32_t id = 0;  // a document's id; 0 for a folder
  std::string name;
  TDocType kind = DtFolder;
  std::vector<std::string> path;  // the folders above it, top-level first
  std::string file;               // a document file's name in its folder
  SearchHit::Match match = SearchHit::Name;
  std::string snippet;  // for a content match: the text around the first hit
};

class Library;
class NameIndex;
// A hit of a search of lib (whose names are names), as the results show it.
FoundNode FoundOf(const Library& lib, const NameIndex& names, const SearchHit& hit);

struct LibraryResults {
  std::string library;
  enum class Outcome { Searched, Locked, Unreadable } outcome = Outcome::Searched;
  std::vector<FoundNode> found;
};

class LibrariesSearch {
 public:
  // dataDir ends in "/". catchUp brings each library's index up to date before its
  // search (the tool); without, the indexes are searched as the workspace last left
  // them (the ledger).
  explicit LibrariesSearch(std::string dataDir, bool catchUp = false);
  ~LibrariesSearch();
  LibrariesSearch(const LibrariesSearch&) = delete;
  LibrariesSearch& operator=(const LibrariesSearch&) = delete;

  // Searches the libraries in order, at most limit nodes of each; told after each one,
  // on the calling thread. Stops between libraries when cancel is set. Reads files
  // without ever asking through the program's windows, so it may run on any thread,
  // one at a time.
  void Search(const std::vector<LibraryToSearch>& libraries, const SearchQuery& query, size_t limit,
              const std::function<void(LibraryResults)>& told, const std::atomic<bool>* cancel = nullptr);

 private:
  struct Held;
  // The library read and indexed, kept from an earlier search while its file is the
  // same; null, with the outcome, when it cannot be read.
  const Held* Hold(const LibraryToSearch& library, LibraryResults::Outcome& outcome);

  std::string dataDir_;
  bool catchUp_;
  std::map<std::string, std::unique_ptr<Held>> held_;
};

// The node of the records a found one names now: a document by its id (the first in
// the tree's order), a folder by the names of its path and its own (the first of
// those names at each level); null when there is none.
const TCodeOb* FindFoundNode(const tvrlist& records, const FoundNode& found);
