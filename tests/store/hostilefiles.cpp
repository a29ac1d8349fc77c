#include "hostilefiles.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "streambuilder.h"

namespace {

// The store-file form of head, `count` bytes `fill`, then tail: the size prefix and a
// zlib stream at `level`, made without ever holding the stream.
std::string StoreFileOf(const std::string& head, char fill, size_t count, const std::string& tail, int level) {
  const size_t size = head.size() + count + tail.size();
  std::string file(4, '\0');
  for (int i = 0; i < 4; ++i) file[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) throw std::runtime_error("deflateInit failed");
  const std::string run(size_t(1) << 20, fill);
  auto feed = [&](const char* data, size_t n, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(n);
    int rc;
    do {
      char out[1 << 16];
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      rc = deflate(&z, flush);
      file.append(out, sizeof out - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
  };
  feed(head.data(), head.size(), Z_NO_FLUSH);
  for (size_t left = count; left > 0;) {
    size_t n = std::min(left, run.size());
    feed(run.data(), n, Z_NO_FLUSH);
    left -= n;
  }
  feed(tail.data(), tail.size(), Z_FINISH);
  deflateEnd(&z);
  return file;
}

// A list body up to its first element's values: count elements of `className`.
StreamBuilder ListOf(int32_t count, const char* className) {
  StreamBuilder b;
  b.Head().Token("BeginObject").Token("EndObject").Token("BeginHead").Token("ychild").Int32(count).Token(className);
  return b;
}

}  // namespace

std::vector<HostileFile> HostileFiles(size_t streamBytes) {
  // A header, then nothing but zero bytes: the attribute object's field table reads
  // them as fields without name, without end.
  std::string zeros = StoreFileOf(StreamBuilder().Head().take(), '\0', streamBytes, "", 1);

  // One element whose name is a text of nearly the whole stream, of bytes that each
  // become four in UTF-8.
  const auto textBytes = static_cast<int32_t>(streamBytes);
  std::string text = StoreFileOf(ListOf(1, "TCodeOb").CodeObFields().Int32(textBytes).take(), '\xFF', textBytes,
                                 StreamBuilder()
                                     .Int32(1)
                                     .Int32(0)
                                     .Enum("DtDoc")
                                     .Token("TCodeOb")
                                     .Token("nil")
                                     .MissingList()
                                     .Text("")
                                     .Enum("False")
                                     .Token("EndHead")
                                     .take(),
                                 1);

  // A million records claimed, four bytes each (one integer field), and the whole
  // stream full of them.
  std::string records = StoreFileOf(ListOf(1000000, "TGcOb").Fields({{"Id", 2}}).take(), '\0', streamBytes, "", 1);

  return {
      {"field table of zero bytes", std::move(zeros), "field table"},
      {"text of 0xFF bytes", std::move(text), "text"},
      {"records of four bytes", std::move(records), "more memory"},
      {"zero bytes compressed at level 9", StoreFileOf("", '\0', streamBytes, "", 9), "expands"},
  };
}
