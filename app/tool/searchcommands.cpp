// search: the nodes of a library found by name or by content, one JSON object a line,
// best first. The library's search index is brought up to date first.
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
              {"snippet", hit.match == SearchHit::Content ? Json(hit.snippet) : Json(nullptr)}};
}

}  // namespace

int RunSearch(int argc, char** argv) {
  if (argc != 2) return Complain("usage: varnel-tool search LIBFILE QUERY");
  const std::string query = argv[1];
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
    for (const SearchHit& hit : SearchLibrary(names, &content, query, names.Size()))
      std::cout << HitJson(*lib, names, hit).dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    std::cout << std::flush;
    return 0;
  });
}
