// The object stream: 15-byte tokens, field tables and values of one list body,
// nested lists included. Works on an in-memory byte buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/vrob.h"

constexpr int kTokenSize = 15;

class ByteWriter {
 public:
  std::string& bytes() { return buf_; }
  void Token(std::string_view cp936Text);  // at most 14 bytes; zero padding
  void Int32(int32_t v);
  void Double(double v);
  void Raw(std::string_view b) { buf_.append(b); }
 private:
  std::string buf_;
};

// Reader over a byte range. Every read checks the bytes that remain and throws
// StoreError at the end of data.
class ByteReader {
 public:
  ByteReader(const char* data, size_t size) : p_(data), size_(size) {}
  std::string Token();  // raw code-page bytes of the token text
  // The same without a copy; valid while the buffer lives. A length byte above 14
  // is taken as 14.
  std::string_view TokenView();
  int32_t Int32();
  double Double();
  std::string_view Raw(size_t n);
  void Back(size_t n);
  bool AtEnd() const { return pos_ >= size_; }
  size_t Pos() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }
 private:
  const char* p_;
  size_t size_;
  size_t pos_ = 0;
};

using FieldTable = std::vector<std::pair<std::string, int32_t>>;

// Lists nested deeper than this are refused by the writer and the reader.
constexpr int kMaxListNesting = 2000;

// Writes the list body (a null list is a missing list). False when the body could
// not be written completely (unregistered class, a value that has no stream form,
// nesting too deep); error then says why. The bytes written so far stay.
bool WriteBody(const tvrlist* list, ByteWriter& out, std::string* error = nullptr);
// The field table of the registered class of that name; throws StoreError naming
// an unregistered class.
void WriteFieldTable(std::string_view className, ByteWriter& out);
// Fills an empty list. An error in the attribute-object section throws; an error
// among the elements ends the read with false, keeping what was read.
bool ReadBody(tvrlist& list, ByteReader& in);
// Reads a field table after its "BFieldName" token, up to and with "EFieldName".
FieldTable ReadFieldTable(ByteReader& in);
