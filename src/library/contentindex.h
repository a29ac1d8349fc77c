// Search by content: a Xapian index of the text of a library's documents, kept as a
// cache below the application folder (AppFolder::SearchIndexDir), one per library.
// Chinese text is indexed in n-grams, so that a word of two characters is found, and
// with the places of its characters (and of Latin words), so that a phrase is found.
//
// Each document of the index is one document file: two records of one id that name
// different files are two documents, two that name one file (a drag that copies) one.
// The index is brought up to date by CatchUp, which compares the library's files with
// what the index holds (each file's size and modification time) and indexes only what
// changed (a scan is read by OCR once, and again only once its file changes); it may
// run on a thread of its own, taking a list of the documents made
// where the library lives. A damaged or missing index is made anew.
// ContentSearcher reads the index while CatchUp writes it and sees what is
// committed (every second).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/searchquery.h"
#include "library/textfilters.h"

class Library;
class TCodeOb;

// The search index folder of a library in its usual place (DataDir() is
// <application folder>/信息库文件/).
std::string SearchIndexFolder(const Library& lib);

struct IndexedDoc {
  int32_t id;
  std::string file;
};

// What the index needs of a library's documents, taken where the library lives. It
// is kept light (no paths, no sorting), since a window takes it after every change.
struct DocumentList {
  struct Entry {
    int32_t id;
    std::string name;
    std::string ext;
  };
  std::string folder;  // the document folder
  std::vector<Entry> docs;
};
DocumentList ListDocuments(const Library& lib);
// Adds the record to the list when it is a document.
void AddDocument(DocumentList& list, const TCodeOb& record);

// The documents whose file is in the document folder, one per file (the first record
// naming it in the tree's order). The folder is listed once, so that no missing file
// is looked for. Safe on any thread: it reads only the list and the folder.
std::vector<IndexedDoc> IndexableDocuments(DocumentList list);
std::vector<IndexedDoc> IndexableDocuments(const Library& lib);

struct CatchUpOptions {
  TextFilters filters = TextFilters::Default();
  // Pictures and PDFs without a text layer are read by OCR, after every other document
  // of the pass. Off, they are kept without their text (text read before stays until
  // the file changes), marked to be read once it is on again.
  bool ocr = true;
  // How often what is written is committed, so that searches see it.
  std::chrono::milliseconds commitEvery{1000};
  const std::atomic<bool>* stop = nullptr;                  // set: the catch-up ends at once
  std::function<void(size_t done, size_t total)> progress;  // every hundred documents
  // Of the scans read by OCR after every other document, before each and at the end.
  std::function<void(size_t done, size_t total)> ocrProgress;
};

// A file whose filter (or OCR) could not read it; a file of a kind without any filter
// is none.
struct UnreadableFile {
  enum Reason { Failed, TimedOut } reason;
  int32_t id;
  std::string file;  // its name in the document folder
  bool operator==(const UnreadableFile&) const = default;
};

struct CatchUpCounts {
  size_t looked = 0;                       // files whose size and time were looked at, one by one
  size_t indexed = 0;                      // documents whose text was read anew
  size_t recognised = 0;                   // of them, scans whose text OCR read
  size_t removed = 0;                      // documents gone from the library or from disk
  std::vector<UnreadableFile> unreadable;  // each kept without text until its file changes
  size_t unchanged = 0;
  bool rebuilt = false;  // the index was damaged and made anew
  bool busy = false;     // another writer held the index: nothing was done
};

// docs: one per file, as IndexableDocuments gives them; each file is looked at once.
CatchUpCounts CatchUp(const std::string& indexFolder, const std::vector<IndexedDoc>& docs,
                      const CatchUpOptions& options = {});

// A short piece of a document's text around the first hit, whitespace runs made one
// blank; where the hit stands in it, in bytes (hitLength 0: no part sought stands in
// the text as typed, and the piece is its beginning).
struct Snippet {
  std::string text;
  size_t hit = 0;
  size_t hitLength = 0;
};
Snippet SnippetOf(const std::string& text, const SearchQuery& query);

struct ContentHit {
  int32_t id;        // of the records that name the file
  std::string file;  // its name in the document folder
  Snippet snippet;
};

struct ContentFound {
  enum Outcome {
    Searched,
    NoWords,     // nothing sought holds a word the index keeps (punctuation only, say)
    Unreadable,  // the index could not be read
  } outcome = Searched;
  std::vector<ContentHit> hits;
};

class ContentSearcher {
 public:
  explicit ContentSearcher(std::string indexFolder);
  ~ContentSearcher();
  ContentSearcher(const ContentSearcher&) = delete;
  ContentSearcher& operator=(const ContentSearcher&) = delete;

  // The document files whose text holds every part sought and no part excluded, best
  // first; nothing when there is no index yet. A word is looked for as the index keeps
  // it (Latin words in any case, Chinese in n-grams); a phrase and an excluded part as
  // their words side by side, in that order.
  ContentFound Find(const SearchQuery& query, size_t limit);

 private:
  struct Reader;
  std::string folder_;
  std::unique_ptr<Reader> reader_;
};
