// search: the nodes of a library found by name or by content, one JSON object a line,
// best first. The library's search index is brought up to date first. The query is
// parsed as the search line parses it (library/searchquery.h).
#include <cstdio>
#include <iostream>

#include "commands.h"
#include "library/contentindex.h"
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

Json HitJson(const Library& lib, const NameIndex& names, const SearchHit& hit) {
  const TCodeOb& record = names.Record(hit.entry);
  const std::string file = record.IsDocument() ? lib.DocFile(record) : std::string();
  return Json{{"id", record.ID},
              {"name", record.Mc},
              {"kind", KindName(record.NodeStyle)},
              {"path", names.FolderPath(hit.entry)},
              {"file", file.empty() ? Json(nullptr) : Json(FileNamePart(file))},
              {"match", hit.match == SearchHit::Name ? "name" : "content"},
              {"snippet", hit.match == SearchHit::Content ? Json(hit.snippet.text) : Json(nullptr)}};
}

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

}  // namespace

int RunSearch(int argc, char** argv) {
  if (argc != 2) return Complain("usage: varnel-tool search LIBFILE QUERY");
  const std::string query = argv[1];
  return OnLibrary(argv[0], [&](const std::string& name, const std::string& dataDir) {
    std::unique_ptr<Library> lib = Library::Load(name, dataDir, false);
    if (!lib) return Refused(argv[0]);
    const std::string indexFolder = SearchIndexFolder(*lib);
    CatchUp(indexFolder, IndexableDocuments(*lib));
    const NameIndex names(lib->Records());
    ContentSearcher content(indexFolder);
    const SearchResult result = SearchLibrary(names, &content, ParseQuery(query), names.Size());
    for (const SearchHit& hit : result.hits)
      std::cout << HitJson(*lib, names, hit).dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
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
