/*
 * Searches several library files away from the program's windows and reports the hits for each
 * library. Hold loads each library once and caches it by name, together with its name index and
 * content searcher. It loads again when the file's stamp changes or a cached password differs, and
 * answers any password prompt through a GivenPassword installed for the thread. Search visits the
 * libraries in order, may first catch their content index up, and tells one result per library.
 * FindFoundNode locates a reported node again in a record tree.
 */
#include "library/librariessearch.h"

#include "library/contentindex.h"
#include "library/docfiles.h"
#include "library/givenpassword.h"
#include "library/library.h"
#include "library/nameindex.h"
#include "platform/filestamp.h"
#include "platform/fsops.h"
#include "store/storefile.h"

// Folders get id 0 and no file; FindFoundNode relies on that id 0 to look them up by path instead.
FoundNode FoundOf(const Library& lib, const NameIndex& names, const SearchHit& hit) {
  const TCodeOb& record = names.Record(hit.entry);
  FoundNode found;
  found.id = record.IsDocument() ? record.ID : 0;
  found.name = record.Mc;
  found.kind = record.NodeStyle;
  found.path = names.FolderPath(hit.entry);
  if (record.IsDocument()) found.file = FileNamePart(lib.DocFile(record));
  found.match = hit.match;
  found.snippet = hit.snippet.text;
  return found;
}

struct LibrariesSearch::Held {
  FileStamp stamp;
  // The password it was read with, when it has one: it is kept only for that one.
  std::optional<std::string> password;
  std::unique_ptr<Library> lib;
  std::unique_ptr<NameIndex> names;
  std::unique_ptr<ContentSearcher> content;
};

LibrariesSearch::LibrariesSearch(std::string dataDir, bool catchUp) : dataDir_(std::move(dataDir)), catchUp_(catchUp) {}

LibrariesSearch::~LibrariesSearch() = default;

const LibrariesSearch::Held* LibrariesSearch::Hold(const LibraryToSearch& library, LibraryResults::Outcome& outcome) {
  const FileStamp stamp = StampOf(dataDir_ + library.name + ".xxk");
  std::unique_ptr<Held>& held = held_[library.name];
  // A cached load is reused only with the same stamp and, when it needed a password, the same
  // password; a library that needed none serves any request.
  if (held && held->stamp == stamp && (!held->password || held->password == library.password)) return held.get();
  // The entry is emptied before loading, so a failed load leaves no stale library behind.
  held.reset();
  GivenPassword answer(library.password);
  // The UI stays installed until Hold returns; answer.asked then tells whether the file asked for
  // a password.
  const ThreadStoreUi ui(&answer);
  std::unique_ptr<Library> lib;
  try {
    lib = Library::Load(library.name, dataDir_, false);
  } catch (const std::exception&) {
    // A damaged file is told as unreadable, as one that would not load.
  }
  if (!lib) {
    // A failed load after a prompt is told as Locked, whatever else went wrong.
    outcome = answer.asked ? LibraryResults::Outcome::Locked : LibraryResults::Outcome::Unreadable;
    return nullptr;
  }
  held = std::make_unique<Held>();
  held->stamp = stamp;
  if (answer.asked) held->password = library.password;
  held->names = std::make_unique<NameIndex>(lib->Records());
  held->content = std::make_unique<ContentSearcher>(SearchIndexFolder(*lib));
  held->lib = std::move(lib);
  return held.get();
}

void LibrariesSearch::Search(const std::vector<LibraryToSearch>& libraries, const SearchQuery& query, size_t limit,
                             const std::function<void(LibraryResults)>& told, const std::atomic<bool>* cancel) {
  for (const LibraryToSearch& library : libraries) {
    // Cancellation is checked only between libraries; a library already begun is searched and
    // told.
    if (cancel && *cancel) return;
    LibraryResults results;
    results.library = library.name;
    if (const Held* held = Hold(library, results.outcome)) {
      if (catchUp_) CatchUp(SearchIndexFolder(*held->lib), IndexableDocuments(*held->lib));
      for (const SearchHit& hit : SearchLibrary(*held->names, held->content.get(), query, limit).hits)
        results.found.push_back(FoundOf(*held->lib, *held->names, hit));
    }
    // told runs once for each library, also for one that failed, whose found list stays empty.
    told(std::move(results));
  }
}

const TCodeOb* FindFoundNode(const tvrlist& records, const FoundNode& found) {
  // Documents are found by id alone; a folder is found by its path and name, one level at a time.
  if (found.id != 0) return FirstDocumentOfId(&records, found.id);
  std::vector<std::string> names = found.path;
  names.push_back(found.name);
  const tvrlist* list = &records;
  const TCodeOb* node = nullptr;
  for (const std::string& name : names) {
    node = nullptr;
    // A folder along the path that has no child list ends the search with null.
    if (!list) return nullptr;
    for (const TVrObPtr& item : list->Items()) {
      const auto* record = dynamic_cast<const TCodeOb*>(item.get());
      // Only non-documents match along the path, and the first with that name in list order wins.
      if (record && !record->IsDocument() && record->Mc == name) {
        node = record;
        break;
      }
    }
    if (!node) return nullptr;
    list = node->ChildList.get();
  }
  return node;
}
