// search: the nodes of a library found by name or by content, one JSON object a line,
// best first. The library's search index is brought up to date first. The query is
// parsed as the search line parses it (library/searchquery.h). Given a data folder,
// every library its catalogue lists, one after another, each line naming its library.
#include <cstdio>
#include <iostream>

#include "cataloguecore/catalogueread.h"
#include "commands.h"
#include "library/contentindex.h"
#include "library/librariessearch.h"
#include "library/library.h"
#include "library/search.h"
#include "libraryargument.h"
#include "libraryjson.h"
#include "platform/fsops.h"

namespace {

const char* KindName(TDocType kind) {
  switch (kind) {
    case DtDoc:
      return "DtDoc";
    case DtXls:
      return "DtXls";
    default:
      return "DtFolder";
  }
}

Json FoundJson(const FoundNode& found) {
  return Json{{"id", found.id},
              {"name", found.name},
              {"kind", KindName(found.kind)},
              {"path", found.path},
              {"file", found.file.empty() ? Json(nullptr) : Json(found.file)},
              {"match", found.match == SearchHit::Name ? "name" : "content"},
              {"snippet", found.match == SearchHit::Content ? Json(found.snippet) : Json(nullptr)}};
}

void Print(const Json& line) { std::cout << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n'; }

// What stderr says of a query not searched as asked; null when it was.
const char* OutcomeNote(SearchResult::Outcome outcome) {
  switch (outcome) {
    case SearchResult::NothingSought:
      return "the query holds nothing to search for";
    case SearchResult::OnlyExcluded:
      return "the query only excludes words: add a word to search for";
    case SearchResult::NamesOnly:
      return "the query holds no word to search the text for: names only";
    case SearchResult::IndexUnreadable:
      return "the search index could not be read: names only";
    case SearchResult::Searched:
      break;
  }
  return nullptr;
}

// Every library the data folder's catalogue lists; those with a password are passed
// over (the tool asks for no password of each) and named on standard error.
int SearchDataFolder(const std::string& dataDir, const SearchQuery& query) {
  // Refused before any library is read, as for one library.
  if (query.sought.empty())
    return Complain(OutcomeNote(query.excluded.empty() ? SearchResult::NothingSought : SearchResult::OnlyExcluded));
  const CatalogueRead read = ReadCatalogue(dataDir);
  std::vector<LibraryToSearch> libraries;
  for (int i = 0; i < read.list->Count(); ++i)
    if (const TGcOb* entry = read.list->GetObject(i)) libraries.push_back({entry->Mc, std::nullopt});
  std::vector<std::string> locked;
  LibrariesSearch search(dataDir, true);
  search.Search(libraries, query, SIZE_MAX, [&](LibraryResults results) {
    if (results.outcome == LibraryResults::Outcome::Locked) locked.push_back(results.library);
    if (results.outcome == LibraryResults::Outcome::Unreadable)
      std::fprintf(stderr, "varnel-tool: %s%s.xxk: cannot be read\n", dataDir.c_str(), results.library.c_str());
    for (const FoundNode& found : results.found) {
      Json line = FoundJson(found);
      line["library"] = results.library;
      Print(line);
    }
    std::cout << std::flush;  // each library's results as soon as it is done
  });
  if (!locked.empty()) {
    std::string names;
    for (const std::string& name : locked) names += (names.empty() ? "" : ", ") + name;
    std::fprintf(stderr, "varnel-tool: skipped %zu libraries with a password: %s\n", locked.size(), names.c_str());
  }
  return 0;
}

}  // namespace

int RunSearch(int argc, char** argv) {
  if (argc != 2) return Complain("usage: varnel-tool search LIBFILE|DATAFOLDER QUERY");
  const std::string query = argv[1];
  if (FolderExists(argv[0])) return SearchDataFolder(JoinPath(argv[0], ""), ParseQuery(query));
  return OnLibrary(argv[0], [&](const std::string& name, const std::string& dataDir) {
    std::unique_ptr<Library> lib = Library::Load(name, dataDir, false);
    if (!lib) return Refused(argv[0]);
    const std::string indexFolder = SearchIndexFolder(*lib);
    // Scans are left to the window's indexer, which reads them by OCR in the
    // background: a search from the command line answers in seconds.
    CatchUpOptions options;
    options.ocr = false;
    CatchUp(indexFolder, IndexableDocuments(*lib), options);
    const NameIndex names(lib->Records());
    ContentSearcher content(indexFolder);
    const SearchResult result = SearchLibrary(names, &content, ParseQuery(query), names.Size());
    for (const SearchHit& hit : result.hits) Print(FoundJson(FoundOf(*lib, names, hit)));
    std::cout << std::flush;
    const char* note = OutcomeNote(result.outcome);
    if (!note) return 0;
    // A query that could not be searched at all is refused; one searched by name alone is told.
    if (result.outcome == SearchResult::NothingSought || result.outcome == SearchResult::OnlyExcluded)
      return Complain(note);
    std::fprintf(stderr, "varnel-tool: %s\n", note);
    return 0;
  });
}
