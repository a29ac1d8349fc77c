// The object stream: 15-byte tokens, field tables and values of one list body,
// nested lists included. Works on an in-memory byte buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/vrob.h"

constexpr int kTokenSize = 15;

// Where a writer hands on its bytes as they gather, so that a large stream never
// has to be held whole (a store file's compressor).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

class ByteWriter {
 public:
  ByteWriter() = default;
  // Hands the bytes to the sink in chunks; bytes() then holds only those not yet handed on.
  explicit ByteWriter(ByteSink& sink);
  // The bytes written and not handed on. Write through the writer, not through this.
  std::string& bytes() {
    buf_.resize(used_);
    return buf_;
  }
  size_t Written() const { return handedOn_ + used_; }  // all bytes written so far
  void Token(std::string_view cp936Text);               // at most 14 bytes; zero padding
  void Int32(int32_t v);
  void Double(double v);
  void Raw(std::string_view b) {
    if (!b.empty()) std::memcpy(Room(b.size()), b.data(), b.size());
  }
  // n more bytes at the end, to be filled in by the caller; valid until the next write.
  char* Room(size_t n) {
    if (n > buf_.size() - used_) Grow(n);
    char* p = buf_.data() + used_;
    used_ += n;
    return p;
  }
  // Takes back the last n bytes of the last Room.
  void Unwrite(size_t n) { used_ -= n; }
  // A point where no earlier byte will be changed again: hands a full chunk to the sink.
  void Boundary() {
    if (sink_ && used_ >= kChunkBytes) Flush();
  }
  void Flush();  // hands every byte gathered so far to the sink

 private:
  static constexpr size_t kChunkBytes = size_t(256) << 10;
  void Grow(size_t n);

  std::string buf_;  // bytes beyond used_ are room not yet written
  size_t used_ = 0;
  ByteSink* sink_ = nullptr;
  size_t handedOn_ = 0;
};

// Where a reader pulls a stream from that is not held whole in memory (a store
// file's decompressor). Read fills dst with up to n bytes and returns how many;
// it is only asked for bytes that the stream's size says are there.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual size_t Read(char* dst, size_t n) = 0;
};

// Reader over a byte range, or over a stream of known size pulled from a source
// through a window. Every read checks the bytes that remain and throws StoreError at
// the end of data. A view a read returns stays valid until the next read.
class ByteReader {
 public:
  ByteReader(const char* data, size_t size) : p_(data), avail_(size), size_(size) {}
  ByteReader(ByteSource& source, size_t size) : p_(nullptr), avail_(0), size_(size), source_(&source) {}
  std::string Token();  // raw code-page bytes of the token text
  // The same without a copy. A length byte above 14 is taken as 14.
  std::string_view TokenView();
  int32_t Int32();
  double Double();
  // n bytes in one piece: a window grows to hold them, so callers bound n first.
  std::string_view Raw(size_t n) {
    if (n > avail_ - pos_) Refill(n);
    std::string_view v(p_ + pos_, n);
    pos_ += n;
    return v;
  }
  void Skip(size_t n);  // passes n bytes, holding no more than a window of them
  void Back(size_t n);  // at most one token back
  bool AtEnd() const { return Pos() >= size_; }
  size_t Pos() const { return offset_ + pos_; }
  size_t Remaining() const { return size_ - Pos(); }

 private:
  static constexpr size_t kWindowBytes = size_t(256) << 10;
  // Makes n bytes available at the position, or throws at the end of data.
  void Refill(size_t n);

  const char* p_;      // the bytes at hand: the whole range, or the window
  size_t avail_;       // how many bytes p_ holds
  size_t size_;        // the stream's size
  size_t pos_ = 0;     // position in p_
  size_t offset_ = 0;  // stream position of p_[0]
  ByteSource* source_ = nullptr;
  std::vector<char> window_;
};

using FieldTable = std::vector<std::pair<std::string, int32_t>>;

// Lists nested deeper than this are refused by the writer and the reader.
constexpr int kMaxListNesting = 2000;
// More fields than any record class declares: a longer field table is refused.
constexpr size_t kMaxFields = 256;

// What a read may allocate for records, lists and texts: a fixed allowance, plus
// twice the stream, and no more than kBudgetPerFileByte for each byte of the file it
// came from. A library needs about one byte for each byte of its stream, which level 1
// packs some 30 to 45 times (45: a million documents all named alike), so about 50
// for each byte of its file; only records all alike, packed some 130 times, would
// pass the limit. A small file crafted to expand into records or texts is stopped
// after a few hundred megabytes at most.
constexpr size_t kBaseBudget = size_t(4) << 20;
constexpr size_t kBudgetPerFileByte = 128;
size_t ReadBudget(size_t streamBytes, size_t fileBytes);

// Writes the list body (a null list is a missing list). False when the body could
// not be written completely (unregistered class, a value that has no stream form,
// nesting too deep); error then says why. The bytes written so far stay.
bool WriteBody(const tvrlist* list, ByteWriter& out, std::string* error = nullptr);
// The field table of the registered class of that name; throws StoreError naming
// an unregistered class.
void WriteFieldTable(std::string_view className, ByteWriter& out);
// Fills an empty list, allocating no more than the budget (bytes). An error in the
// attribute-object section throws; an error among the elements ends the read with
// false, keeping what was read; a limit of the store (StoreLimitError) always throws.
bool ReadBody(tvrlist& list, ByteReader& in, size_t budget);
// ReadBody for a stream that may be damaged: the first error ends the whole read,
// and what was read stays: every record read whole, and a record cut inside one of
// its lists when that list holds records, with what was read of it (the fields after
// the list keep their defaults). Any other record cut short is left out. A list whose
// data ends before its count of records is damaged too. Answers where the damage
// starts: the stream position of the deepest record that could not be read whole, or
// of the first list token that could not be read; none when the body read whole.
// Store limits throw as in ReadBody.
std::optional<size_t> ReadBodyTolerant(tvrlist& list, ByteReader& in, size_t budget);
// Reads a field table after its "BFieldName" token, up to and with "EFieldName";
// throws StoreLimitError past kMaxFields fields.
FieldTable ReadFieldTable(ByteReader& in);
