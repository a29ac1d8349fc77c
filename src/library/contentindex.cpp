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
// Texts are indexed without positions (smaller, faster to write): a query is its
// words, Chinese ones as n-grams, with + and - and the boolean operators, never a phrase.
constexpr unsigned kQueryFlags =
    Xapian::QueryParser::FLAG_BOOLEAN | Xapian::QueryParser::FLAG_LOVEHATE | Xapian::QueryParser::FLAG_CJK_NGRAM;

// The file, its size and modification time, and the id; empty when there is no such
// file.
std::string Signature(const IndexedDoc& doc) {
  struct stat st {};
  if (stat(doc.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return doc.file + '\0' + std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
         std::to_string(st.st_mtim.tv_nsec) + '\0' + std::to_string(doc.id);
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

Xapian::Document MakeDocument(Xapian::TermGenerator& terms, const std::string& signature, const std::string& text) {
  Xapian::Document doc;
  doc.add_value(kSignatureSlot, signature);
  doc.set_data(Leading(text, kKeptText));
  terms.set_document(doc);
  terms.index_text_without_positions(text);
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
  Writer(Xapian::WritableDatabase& db, std::chrono::milliseconds every) : db_(db), every_(every) {
    terms_.set_flags(Xapian::TermGenerator::FLAG_CJK_NGRAM);
  }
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

// Whitespace runs made one blank, the ends trimmed.
std::string OneLine(std::string_view text) {
  std::string line;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      blank = !line.empty();
      continue;
    }
    if (blank) line += ' ';
    blank = false;
    line += c;
  }
  return line;
}

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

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

std::vector<ContentHit> ContentSearcher::Find(const std::string& query, size_t limit) {
  if (OneLine(query).empty() || limit == 0) return {};
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (!reader_) {
        if (!FileExists(folder_ + "iamglass") && !FileExists(folder_ + "iamchert")) return {};
        reader_ = std::make_unique<Reader>(Reader{Xapian::Database(folder_)});
      } else {
        reader_->db.reopen();
      }
      Xapian::QueryParser parser;
      parser.set_database(reader_->db);
      parser.set_default_op(Xapian::Query::OP_AND);
      const Xapian::Query parsed = parser.parse_query(query, kQueryFlags);
      Xapian::Enquire enquire(reader_->db);
      enquire.set_query(parsed);
      const Xapian::MSet found = enquire.get_mset(0, static_cast<Xapian::doccount>(limit));
      std::vector<ContentHit> hits;
      for (auto it = found.begin(); it != found.end(); ++it) {
        const Xapian::Document doc = it.get_document();
        const std::string signature = doc.get_value(kSignatureSlot);
        hits.push_back(
            {IdOfSignature(signature), FileNamePart(FileOfSignature(signature)), Snippet(doc.get_data(), query)});
      }
      return hits;
    } catch (const Xapian::QueryParserError&) {
      return {};
    } catch (const Xapian::Error&) {
      reader_.reset();  // rewritten or made anew meanwhile: open it again
    }
  }
  return {};
}

std::string Snippet(const std::string& text, const std::string& query) {
  constexpr size_t kBefore = 20, kLength = 80;
  const std::string folded = FoldCase(text);
  size_t at = std::string::npos;
  for (size_t begin = 0; begin < query.size();) {
    size_t end = query.find_first_of(" \t", begin);
    if (end == std::string::npos) end = query.size();
    if (end > begin) at = std::min(at, folded.find(FoldCase(query.substr(begin, end - begin))));
    begin = end + 1;
  }
  size_t start = at == std::string::npos ? 0 : at;
  for (size_t back = 0; back < kBefore && start > 0; ++back) {
    --start;
    while (start > 0 && Continuation(text[start])) --start;
  }
  size_t stop = start;
  for (size_t n = 0; n < kLength && stop < text.size(); ++n) {
    ++stop;
    while (stop < text.size() && Continuation(text[stop])) ++stop;
  }
  std::string snippet = OneLine(std::string_view(text).substr(start, stop - start));
  if (start > 0) snippet = "…" + snippet;
  if (stop < text.size()) snippet += "…";
  return snippet;
}
