#include "library/contentindex.h"

#include <sys/stat.h>

#include <xapian.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <future>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "library/appfolder.h"
#include "library/docfiles.h"
#include "library/library.h"
#include "library/libraryscan.h"
#include "library/nameindex.h"
#include "platform/fsops.h"

namespace {

// Each document of the index is one document file. Its value in kSignatureSlot tells
// which file it was read from, that file's size and time, and the id of the records
// that name it; its data keeps the start of its text for snippets.
constexpr Xapian::valueno kSignatureSlot = 0;
// Set on a picture or a scanned PDF kept without the text OCR would read.
constexpr Xapian::valueno kUnreadScanSlot = 1;
constexpr size_t kKeptText = 64 * 1024;
constexpr size_t kProgressEvery = 100;
constexpr size_t kReadAhead = 2;
// How texts are indexed, kept in each document's signature: a document indexed
// otherwise (before positions were kept, for phrases) is read again once.
constexpr std::string_view kIndexedWith = "p";
constexpr size_t kSnippetAround = 30;  // characters either side of the hit

// The file, how it was indexed, its size and modification time, and the id; empty when
// there is no such file.
std::string Signature(const IndexedDoc& doc) {
  struct stat st {};
  if (stat(doc.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return doc.file + '\0' + std::string(kIndexedWith) + std::to_string(st.st_size) + ':' +
         std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + '\0' + std::to_string(doc.id);
}

std::string FileOfSignature(const std::string& signature) { return signature.substr(0, signature.find('\0')); }

int32_t IdOfSignature(const std::string& signature) {
  return static_cast<int32_t>(std::strtol(signature.c_str() + signature.rfind('\0') + 1, nullptr, 10));
}

// The first bytes of text, cut before a character that would not fit whole.
std::string Leading(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

// The terms of documents and of queries alike: Chinese in n-grams.
Xapian::TermGenerator TermGenerator() {
  Xapian::TermGenerator generator;
  generator.set_flags(Xapian::TermGenerator::FLAG_CJK_NGRAM);
  return generator;
}

Xapian::Document MakeDocument(Xapian::TermGenerator& terms, const std::string& signature, const std::string& text) {
  Xapian::Document doc;
  doc.add_value(kSignatureSlot, signature);
  doc.set_data(Leading(text, kKeptText));
  terms.set_document(doc);
  // With positions: a phrase is its words side by side. Only Chinese unigrams get
  // them; bigrams are kept without.
  terms.index_text(text);
  return doc;
}

bool Stopped(const CatchUpOptions& options) { return options.stop && options.stop->load(); }

// A document whose text is read anew.
struct Work {
  Xapian::docid docid;  // 0 for a file the index does not hold yet
  const IndexedDoc* doc;
  std::string signature;
};

// A file the index holds.
struct Held {
  Xapian::docid docid;
  std::string signature;
};

// The index being written, committed every so often so that searches see it.
class Writer {
 public:
  Writer(Xapian::WritableDatabase& db, std::chrono::milliseconds every)
      : db_(db), every_(every), terms_(TermGenerator()) {}
  // Writes the document's text; a scan not read yet is marked so.
  void Put(Work& work, const std::string& text, bool unreadScan) {
    Xapian::Document made = MakeDocument(terms_, work.signature, text);
    if (unreadScan) made.add_value(kUnreadScanSlot, "1");
    if (work.docid)
      db_.replace_document(work.docid, made);
    else
      work.docid = db_.add_document(made);
    if (std::chrono::steady_clock::now() - committed_ >= every_) Commit();
  }
  void Commit() {
    db_.commit();
    committed_ = std::chrono::steady_clock::now();
  }

 private:
  Xapian::WritableDatabase& db_;
  std::chrono::milliseconds every_;
  Xapian::TermGenerator terms_;
  std::chrono::steady_clock::time_point committed_ = std::chrono::steady_clock::now();
};

// Counts a file its filter could not read.
void CountUnreadable(CatchUpCounts& counts, const IndexedDoc& doc, ExtractedText::Outcome outcome) {
  if (outcome == ExtractedText::Failed || outcome == ExtractedText::TimedOut)
    counts.unreadable.push_back({outcome == ExtractedText::TimedOut ? UnreadableFile::TimedOut : UnreadableFile::Failed,
                                 doc.id, FileNamePart(doc.file)});
}

void Pass(const std::string& folder, const std::vector<IndexedDoc>& docs, const CatchUpOptions& options,
          CatchUpCounts& counts) {
  if (!CreateFolder(folder)) return;  // as a full disk: the next catch-up tries again
  Xapian::WritableDatabase db(folder, Xapian::DB_CREATE_OR_OPEN);
  // What the index holds, by file; whatever the library no longer has is left here at
  // the end.
  std::unordered_map<std::string, Held> held;
  for (auto it = db.valuestream_begin(kSignatureSlot); it != db.valuestream_end(kSignatureSlot); ++it) {
    std::string signature = *it;
    std::string file = FileOfSignature(signature);
    held.emplace(std::move(file), Held{it.get_docid(), std::move(signature)});
  }
  // Scans kept while OCR was off: read now if it is on.
  std::unordered_set<Xapian::docid> unreadScans;
  if (options.ocr)
    for (auto it = db.valuestream_begin(kUnreadScanSlot); it != db.valuestream_end(kUnreadScanSlot); ++it)
      unreadScans.insert(it.get_docid());

  // What changed, by the files' signatures alone.
  std::vector<Work> work;
  for (const IndexedDoc& doc : docs) {
    std::string signature = Signature(doc);
    ++counts.looked;
    if (signature.empty()) continue;  // gone since the folder was listed: removed below
    Xapian::docid docid = 0;
    bool same = false;
    if (auto it = held.find(doc.file); it != held.end()) {
      docid = it->second.docid;
      same = it->second.signature == signature && !unreadScans.count(docid);
      held.erase(it);
    }
    if (same)
      ++counts.unchanged;
    else
      work.push_back({docid, &doc, std::move(signature)});
  }

  size_t done = counts.unchanged;
  const size_t total = counts.unchanged + work.size();
  const auto tell = [&] {
    if (options.progress) options.progress(done, total);
  };
  tell();
  Writer writer(db, options.commitEvery);
  std::vector<Work*> scans;  // read by OCR once every other document is in
  // The filters of the next files run while a text goes into the index.
  std::deque<std::future<ExtractedText>> ahead;
  size_t launched = 0;
  const auto readAhead = [&] {
    while (launched < work.size() && ahead.size() < kReadAhead && !Stopped(options))
      ahead.push_back(std::async(std::launch::async, ExtractText, std::cref(options.filters),
                                 std::cref(work[launched++].doc->file), options.stop));
  };
  readAhead();
  for (size_t i = 0; i < work.size() && !ahead.empty(); ++i) {
    const ExtractedText extracted = ahead.front().get();
    ahead.pop_front();
    readAhead();
    if (Stopped(options)) break;  // a filter cut short is no failure of the file
    CountUnreadable(counts, *work[i].doc, extracted.outcome);
    const bool scan = extracted.outcome == ExtractedText::Scan;
    if (scan && options.ocr) scans.push_back(&work[i]);
    // Kept with its signature even without text, so that it is read again only once
    // its file changes, or, for a scan, once OCR reads it.
    writer.Put(work[i], extracted.text, scan);
    ++counts.indexed;
    ++done;
    if (done % kProgressEvery == 0) tell();
  }
  for (auto& pending : ahead) pending.wait();
  if (Stopped(options)) {
    writer.Commit();
    return;
  }
  for (const auto& [file, gone] : held) db.delete_document(gone.docid);
  counts.removed = held.size();
  writer.Commit();
  tell();

  const auto tellOcr = [&](size_t read) {
    if (options.ocrProgress && !scans.empty()) options.ocrProgress(read, scans.size());
  };
  for (size_t read = 0; read < scans.size(); ++read) {
    tellOcr(read);
    const ExtractedText recognised = RecogniseText(options.filters, scans[read]->doc->file, options.stop);
    if (Stopped(options)) break;  // still marked: read at the next pass
    CountUnreadable(counts, *scans[read]->doc, recognised.outcome);
    writer.Put(*scans[read], recognised.text, false);
    if (recognised.outcome == ExtractedText::Text) ++counts.recognised;
  }
  if (!Stopped(options)) tellOcr(scans.size());
  writer.Commit();
}

bool Indexable(const TCodeOb& record) { return record.IsDocument() && record.ID > 0; }

// The regular files of a document folder, listed once, each handed out as a document
// to the first record that names it.
class FolderListing {
 public:
  explicit FolderListing(const std::string& folder) : folder_(folder) {
    if (folder.empty()) return;
    for (std::string& file : RegularFiles(folder)) files_.insert(std::move(file));
  }
  void Take(int32_t id, const std::string& name, const std::string& ext) {
    if (files_.empty()) return;
    const auto file = files_.find(DocFileBaseName(name, id, ext));
    if (file == files_.end()) return;
    docs_.push_back({id, folder_ + *file});
    files_.erase(file);
  }
  std::vector<IndexedDoc> TakeDocuments() { return std::move(docs_); }

 private:
  std::string folder_;
  std::unordered_set<std::string> files_;
  std::vector<IndexedDoc> docs_;
};

constexpr std::string_view kEllipsis = "…";

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The text as a part sought is looked for in it: Latin letters folded, every blank
// made ' ', so that offsets in it are offsets in the text.
std::string Searchable(const std::string& text) {
  std::string searched = FoldCase(text);
  std::replace_if(searched.begin(), searched.end(), Blank, ' ');
  return searched;
}

// Every run of blanks made one ' '.
std::string OneBlank(std::string_view text) {
  std::string line;
  for (char c : text) {
    if (!Blank(c))
      line += c;
    else if (line.empty() || line.back() != ' ')
      line += ' ';
  }
  return line;
}

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where the text begins that many characters before at, a run of blanks counting as one.
size_t CharactersBack(const std::string& text, size_t at, size_t characters) {
  size_t start = at;
  for (size_t n = 0; n < characters && start > 0; ++n) {
    --start;
    while (start > 0 && (Blank(text[start]) ? Blank(text[start - 1]) : Continuation(text[start]))) --start;
  }
  return start;
}

// Where the text ends that many characters after at, a run of blanks counting as one.
size_t CharactersOn(const std::string& text, size_t at, size_t characters) {
  size_t stop = at;
  for (size_t n = 0; n < characters && stop < text.size(); ++n) {
    const bool blank = Blank(text[stop]);
    ++stop;
    while (stop < text.size() && (blank ? Blank(text[stop]) : Continuation(text[stop]))) ++stop;
  }
  return stop;
}

// The terms the index keeps for a piece of text, by the documents' own generator, so
// that a query's words are the text's: all of them, and those with a place (Chinese
// bigrams have none) in the order they stand.
struct TextTerms {
  std::vector<std::string> all;
  std::vector<std::string> placed;
};
TextTerms TermsOf(const std::string& text) {
  Xapian::TermGenerator generator = TermGenerator();
  Xapian::Document doc;
  generator.set_document(doc);
  generator.index_text(text);
  TextTerms terms;
  std::vector<std::pair<Xapian::termpos, std::string>> places;
  for (auto term = doc.termlist_begin(); term != doc.termlist_end(); ++term) {
    terms.all.push_back(*term);
    for (auto place = term.positionlist_begin(); place != term.positionlist_end(); ++place)
      places.emplace_back(*place, *term);
  }
  std::sort(places.begin(), places.end());
  for (auto& [place, term] : places) terms.placed.push_back(std::move(term));
  return terms;
}

// A word: every term it gives (a Chinese word's characters and their pairs), as
// Xapian's query parser makes it. Empty when it gives none.
Xapian::Query WordQuery(const std::string& word) {
  const std::vector<std::string> terms = TermsOf(word).all;
  return Xapian::Query(Xapian::Query::OP_AND, terms.begin(), terms.end());
}

// Its terms side by side in that order; a Chinese phrase by its characters.
Xapian::Query PhraseQuery(const std::string& phrase) {
  const std::vector<std::string> terms = TermsOf(phrase).placed;
  return Xapian::Query(Xapian::Query::OP_PHRASE, terms.begin(), terms.end(),
                       static_cast<Xapian::termcount>(terms.size()));
}

// Every part sought and none excluded; empty when nothing sought gives a term. A
// part excluded is taken as it stands: its words side by side.
Xapian::Query ContentQuery(const SearchQuery& query) {
  std::vector<Xapian::Query> sought, excluded;
  for (const SearchQuery::Sought& part : query.sought)
    if (Xapian::Query made = part.phrase ? PhraseQuery(part.text) : WordQuery(part.text); !made.empty())
      sought.push_back(std::move(made));
  if (sought.empty()) return {};
  for (const std::string& part : query.excluded)
    if (Xapian::Query made = PhraseQuery(part); !made.empty()) excluded.push_back(std::move(made));
  const Xapian::Query all(Xapian::Query::OP_AND, sought.begin(), sought.end());
  if (excluded.empty()) return all;
  return Xapian::Query(Xapian::Query::OP_AND_NOT, all,
                       Xapian::Query(Xapian::Query::OP_OR, excluded.begin(), excluded.end()));
}

}  // namespace

std::string SearchIndexFolder(const Library& lib) {
  // DataDir() ends in "/": the application folder is the one above it.
  std::string data = lib.DataDir();
  if (!data.empty() && data.back() == '/') data.pop_back();
  const size_t slash = data.rfind('/');
  const AppFolder app{slash == std::string::npos ? std::string("./") : data.substr(0, slash + 1)};
  return app.SearchIndexDir(lib.Name());
}

DocumentList ListDocuments(const Library& lib) {
  DocumentList list{lib.Folder(), {}};
  WalkRecords(&lib.Records(), [&list](const TCodeOb& record) {
    AddDocument(list, record);
    return true;
  });
  return list;
}

void AddDocument(DocumentList& list, const TCodeOb& record) {
  if (Indexable(record)) list.docs.push_back({record.ID, record.Mc, DocExtension(record)});
}

std::vector<IndexedDoc> IndexableDocuments(DocumentList list) {
  FolderListing files(list.folder);
  for (const DocumentList::Entry& entry : list.docs) files.Take(entry.id, entry.name, entry.ext);
  return files.TakeDocuments();
}

std::vector<IndexedDoc> IndexableDocuments(const Library& lib) {
  // Straight from the records: a list of a million documents would cost more than the rest.
  FolderListing files(lib.Folder());
  WalkRecords(&lib.Records(), [&files](const TCodeOb& record) {
    if (Indexable(record)) files.Take(record.ID, record.Mc, DocExtension(record));
    return true;
  });
  return files.TakeDocuments();
}

CatchUpCounts CatchUp(const std::string& indexFolder, const std::vector<IndexedDoc>& docs,
                      const CatchUpOptions& options) {
  CatchUpCounts counts;
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      Pass(indexFolder, docs, options, counts);
      return counts;
    } catch (const Xapian::DatabaseLockError&) {
      counts.busy = true;
      return counts;
    } catch (const Xapian::DatabaseError&) {
      // Damaged, or written by another version: a cache, made anew.
      if (!DeleteFolderTree(indexFolder)) return counts;  // left as it is until the next catch-up
      counts = {};
      counts.rebuilt = true;
    } catch (const Xapian::Error&) {
      return counts;  // a full disk and the like: the next catch-up tries again
    }
  }
  return counts;
}

struct ContentSearcher::Reader {
  Xapian::Database db;
};

ContentSearcher::ContentSearcher(std::string indexFolder) : folder_(std::move(indexFolder)) {}

ContentSearcher::~ContentSearcher() = default;

ContentFound ContentSearcher::Find(const SearchQuery& query, size_t limit) {
  if (query.sought.empty() || limit == 0) return {};
  const Xapian::Query wanted = ContentQuery(query);
  if (wanted.empty()) return {ContentFound::NoWords, {}};
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (!reader_) {
        if (!FileExists(folder_ + "iamglass") && !FileExists(folder_ + "iamchert")) return {};
        reader_ = std::make_unique<Reader>(Reader{Xapian::Database(folder_)});
      } else {
        reader_->db.reopen();
      }
      Xapian::Enquire enquire(reader_->db);
      enquire.set_query(wanted);
      const Xapian::MSet found = enquire.get_mset(0, static_cast<Xapian::doccount>(limit));
      ContentFound content;
      for (auto it = found.begin(); it != found.end(); ++it) {
        const Xapian::Document doc = it.get_document();
        const std::string signature = doc.get_value(kSignatureSlot);
        content.hits.push_back(
            {IdOfSignature(signature), FileNamePart(FileOfSignature(signature)), SnippetOf(doc.get_data(), query)});
      }
      return content;
    } catch (const Xapian::Error&) {
      reader_.reset();  // rewritten or made anew meanwhile: open it again
    }
  }
  return {ContentFound::Unreadable, {}};
}

Snippet SnippetOf(const std::string& text, const SearchQuery& query) {
  // The first place where a part sought stands as typed, a blank of the text as any.
  const std::string searched = Searchable(text);
  size_t at = std::string::npos, length = 0;
  for (const SearchQuery::Sought& part : query.sought) {
    const std::string wanted = FoldCase(part.text);
    const size_t found = searched.find(wanted);
    if (found < at) {
      at = found;
      length = wanted.size();
    }
  }
  if (at == std::string::npos) at = 0;
  const size_t start = CharactersBack(text, at, kSnippetAround);
  const size_t stop = CharactersOn(text, at + length, length ? kSnippetAround : 2 * kSnippetAround);
  const std::string_view whole(text);
  const std::string before = OneBlank(whole.substr(start, at - start));
  const std::string hit = OneBlank(whole.substr(at, length));
  Snippet snippet{before + hit + OneBlank(whole.substr(at + length, stop - at - length)), before.size(), hit.size()};
  // A hit never starts or ends in a blank: only the text's ends may.
  if (snippet.text.starts_with(' ')) {
    snippet.text.erase(0, 1);
    if (snippet.hit > 0) --snippet.hit;
  }
  if (snippet.text.ends_with(' ')) snippet.text.pop_back();
  if (start > 0) {
    snippet.text.insert(0, kEllipsis);
    snippet.hit += kEllipsis.size();
  }
  if (stop < text.size()) snippet.text += kEllipsis;
  return snippet;
}
