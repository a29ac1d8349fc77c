#include "store/storefile.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "platform/fsops.h"
#include "platform/text.h"
#include "store/progress.h"

// The object stream is compressed and decompressed as it is written and read, a
// window at a time, so a load or save never holds the whole uncompressed stream:
// the file's bytes are one zlib stream all the same.

namespace {

constexpr std::string_view kBeginHead = "BeginHead";
constexpr std::string_view kEndHead = "EndHead";
constexpr size_t kPrefixBytes = 4;
// Deflate never expands data more than 1032 times.
constexpr size_t kMaxDeflateRatio = 1032;
// Level 1, which every store file is written with, expands no stream more than about
// 230 times (a stream of zeros). A file that claims more was not written so, and
// inflating it would cost a load time out of all proportion to its size.
constexpr size_t kMaxStoreExpansion = 256;

thread_local std::string lastSaveError;

bool Fail(const std::string& path, const std::string& reason) {
  lastSaveError = path + ": " + reason;
  return false;
}

// The file turned out not to be a valid compressed store file after reading began.
struct NotCompressed {};

// The zlib stream of a store file: a two-byte header, raw deflate data and the
// Adler-32 of the uncompressed bytes. zlib handles the deflate data alone and the
// checksum is computed with libdeflate's faster routine; the bytes are those of a
// zlib stream at level 1 all the same.
constexpr unsigned char kZlibHeader[2] = {0x78, 0x01};  // deflate, 32 KiB window, fastest level
constexpr size_t kZlibHeaderBytes = 2;
constexpr size_t kAdlerBytes = 4;
constexpr int kRawDeflate = -15;

uint32_t Adler32(uint32_t adler, std::string_view bytes) {
  return bytes.empty() ? adler : libdeflate_adler32(adler, bytes.data(), bytes.size());
}

// Inflates the zlib stream behind the size prefix, yielding exactly the declared
// number of bytes; anything else (a damaged stream, one that ends early or runs on,
// a wrong checksum) is NotCompressed. A tolerant source instead yields what inflates
// cleanly and then nothing more, and no more than level 1 can make of the bytes there.
class InflateSource : public ByteSource {
 public:
  InflateSource(const std::string& file, size_t size, bool tolerant = false)
      : size_(size),
        limit_(tolerant ? std::min(size, (file.size() - kPrefixBytes) * kMaxStoreExpansion) : size),
        tolerant_(tolerant) {
    if (inflateInit2(&z_, kRawDeflate) != Z_OK) throw std::bad_alloc();
    const size_t start = kPrefixBytes + kZlibHeaderBytes;
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + start));
    z_.avail_in = static_cast<uInt>(file.size() - start);
  }
  ~InflateSource() override { inflateEnd(&z_); }
  InflateSource(const InflateSource&) = delete;
  InflateSource& operator=(const InflateSource&) = delete;

  size_t Read(char* dst, size_t n) override {
    n = std::min(n, limit_ - z_.total_out);
    if (ended_ || n == 0) return 0;
    z_.next_out = reinterpret_cast<Bytef*>(dst);
    z_.avail_out = static_cast<uInt>(n);
    uLong before = z_.total_out;
    int rc = Z_OK;
    while (z_.avail_out > 0 && rc == Z_OK) rc = inflate(&z_, Z_NO_FLUSH);
    size_t got = z_.total_out - before;
    if ((rc != Z_OK && rc != Z_STREAM_END) || got < n) {  // damaged, or the stream ended early
      if (!tolerant_) throw NotCompressed{};
      ended_ = true;
    }
    adler_ = Adler32(adler_, std::string_view(dst, got));
    return got;
  }

  // Inflates whatever the reader left and checks that the deflate data ends exactly
  // at the declared size and that the checksum after it matches.
  void Finish() {
    char scratch[16384];
    while (z_.total_out < size_) {
      if (Read(scratch, sizeof scratch) == 0) throw NotCompressed{};
    }
    z_.next_out = reinterpret_cast<Bytef*>(scratch);
    z_.avail_out = 1;
    if (inflate(&z_, Z_FINISH) != Z_STREAM_END || z_.total_out != size_ || z_.avail_in < kAdlerBytes) {
      throw NotCompressed{};
    }
    uint32_t stored = 0;
    for (size_t i = 0; i < kAdlerBytes; ++i) stored = (stored << 8) | z_.next_in[i];
    if (stored != adler_) throw NotCompressed{};
  }

  // Whether Finish finds the file whole.
  bool Whole() {
    try {
      Finish();
      return true;
    } catch (const NotCompressed&) {
      return false;
    }
  }

 private:
  z_stream z_{};
  size_t size_;
  size_t limit_;  // what may be inflated
  bool tolerant_;
  bool ended_ = false;  // a tolerant source has yielded all it can
  uint32_t adler_ = 1;
};

// Deflates at level 1 into the file's bytes, behind room for the size prefix.
class DeflateSink : public ByteSink {
 public:
  DeflateSink() : file_(kPrefixBytes + kZlibHeaderBytes + kGrowBytes, '\0'), used_(kPrefixBytes + kZlibHeaderBytes) {
    if (deflateInit2(&z_, 1, Z_DEFLATED, kRawDeflate, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    std::memcpy(file_.data() + kPrefixBytes, kZlibHeader, kZlibHeaderBytes);
  }
  ~DeflateSink() override { deflateEnd(&z_); }
  DeflateSink(const DeflateSink&) = delete;
  DeflateSink& operator=(const DeflateSink&) = delete;

  void Write(std::string_view bytes) override {
    adler_ = Adler32(adler_, bytes);
    Deflate(bytes, Z_NO_FLUSH);
  }

  // Ends the zlib stream and fills in the size prefix; the finished file.
  std::string& Finish(uint32_t streamSize) {
    Deflate({}, Z_FINISH);
    file_.resize(used_);
    for (size_t i = 0; i < kAdlerBytes; ++i) file_.push_back(static_cast<char>((adler_ >> (8 * (3 - i))) & 0xFF));
    for (size_t i = 0; i < kPrefixBytes; ++i) file_[i] = static_cast<char>((streamSize >> (8 * i)) & 0xFF);
    return file_;
  }

 private:
  static constexpr size_t kGrowBytes = size_t(16) << 10;

  void Deflate(std::string_view bytes, int flush) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z_.avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
      file_.resize(used_ + kGrowBytes);  // the string's capacity grows geometrically
      size_t room = file_.size() - used_;
      z_.next_out = reinterpret_cast<Bytef*>(file_.data() + used_);
      z_.avail_out = static_cast<uInt>(room);
      int rc = deflate(&z_, flush);
      used_ += room - z_.avail_out;
      if (rc == Z_STREAM_END || (flush == Z_NO_FLUSH && z_.avail_in == 0 && z_.avail_out > 0)) return;
      if (rc != Z_OK && rc != Z_BUF_ERROR) throw StoreError("compression failed");
    }
  }

  z_stream z_{};
  std::string file_;  // bytes beyond used_ are room for the compressor
  size_t used_;
  uint32_t adler_ = 1;
};

// The declared stream size when the file looks like a compressed store file: a
// zlib header of a deflate stream without preset dictionary after the prefix, and a
// size within what deflate can reach from the bytes there and what any library needs.
std::optional<size_t> DeclaredSize(const std::string& file) {
  const size_t minimum = kPrefixBytes + kZlibHeaderBytes + 1 + kAdlerBytes;
  if (file.size() < minimum || file.size() - kPrefixBytes > UINT32_MAX) return std::nullopt;
  auto cmf = static_cast<unsigned char>(file[kPrefixBytes]);
  auto flg = static_cast<unsigned char>(file[kPrefixBytes + 1]);
  if ((cmf & 0x0F) != Z_DEFLATED || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0) {
    return std::nullopt;
  }
  size_t size = 0;
  for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(file[i]);
  if (size > kMaxStreamBytes || size > (file.size() - kPrefixBytes) * kMaxDeflateRatio) return std::nullopt;
  return size;
}

// Reads the header and the root body from `in`, allocating no more than the budget;
// false when the header was refused.
bool LoadStream(tvrlist& list, ByteReader& in, size_t budget, bool showProgress) {
  StoreProgress progress;
  if (!ReadHead(list, in, progress)) return false;
  if (showProgress) progress.Show();
  ReadBody(list, in, budget);
  return true;
}

// The header, then the body read as far as it can be (ReadBodyTolerant); false when
// the header was refused.
bool LoadStreamTolerant(tvrlist& list, ByteReader& in, size_t budget, std::optional<size_t>& damagedAt) {
  StoreProgress progress;
  if (!ReadHead(list, in, progress)) return false;
  damagedAt = ReadBodyTolerant(list, in, budget);
  return true;
}

// Whether the stream begins with a header, the position left where it was.
bool StartsWithHead(ByteReader& in) {
  try {
    const bool head = SameNameIgnoringCase(in.TokenView(), kBeginHead);
    in.Back(kTokenSize);
    return head;
  } catch (const StoreError&) {
    return false;
  }
}

// The bytes of a store file; false when there is no such file.
bool ReadStoreFile(const std::string& path, std::string& file) {
  if (!FileExists(path)) return false;
  // Neither form of a store file can be larger than the largest stream, stored
  // uncompressed or with deflate's few bytes per block added.
  std::error_code ec;
  if (std::filesystem::file_size(path, ec) > kMaxStreamBytes + (kMaxStreamBytes >> 10) && !ec) {
    throw StoreError(path + ": larger than any store file");
  }
  if (!ReadWholeFile(path, file)) throw StoreError("cannot read " + path);
  return true;
}

// Back to the state a load starts from, before reading the file another way.
void Empty(tvrlist& list) {
  while (list.Count() > 0) list.DeleteOb(list.Count() - 1);
  list.AttOb.reset();
  list.HeadPassword.clear();
  list.HeadText.clear();
  list.HeadCount.reset();
}

}  // namespace

const std::string& LastSaveError() { return lastSaveError; }

void WriteHead(const tvrlist& list, ByteWriter& out, std::optional<int32_t> progressCount) {
  out.Token(kBeginHead);
  out.Token(Utf8ToCp936(list.HeadPassword));
  out.Token(Utf8ToCp936(list.HeadText));
  if (progressCount) out.Int32(*progressCount);
  out.Token(kEndHead);
}

bool ReadHead(tvrlist& list, ByteReader& in, StoreProgress& progress) {
  // Every store file begins so: anything else is damaged, and what follows is no password.
  if (in.Remaining() < kTokenSize || !SameNameIgnoringCase(in.TokenView(), kBeginHead))
    throw StoreError(kDamagedFileMessage);
  list.HeadPassword = Cp936ToUtf8(in.TokenView());
  if (!TrimBlanks(list.HeadPassword).empty()) {
    StoreUi* ui = GetStoreUi();
    std::string typed;
    if (!ui || !ui->AskPassword(typed)) return false;
    if (typed != list.HeadPassword) {
      list.HeadPassword.clear();
      ui->WrongPassword();
      return false;
    }
  }
  list.HeadText = Cp936ToUtf8(in.TokenView());
  if (SameNameIgnoringCase(in.TokenView(), kEndHead)) return true;
  in.Back(kTokenSize);
  list.HeadCount = in.Int32();
  progress.Begin("正在读取数据：请稍候...", *list.HeadCount);
  in.TokenView();  // "EndHead"
  return true;
}

bool SaveFile(tvrlist& list, const std::string& path, int progressMax, bool showProgress) {
  return SaveFileWithCount(list, path, progressMax, showProgress);
}

bool SaveFileWithCount(tvrlist& list, const std::string& path, std::optional<int32_t> headerCount, bool showProgress) {
  lastSaveError.clear();
  StoreProgress progress;
  progress.Begin("正在保存数据：请稍候...", headerCount.value_or(0));
  if (showProgress) progress.Show();
  try {
    DeflateSink sink;
    ByteWriter out(sink);
    WriteHead(list, out, headerCount);
    std::string error;
    if (!WriteBody(&list, out, &error)) return Fail(path, error);
    if (out.Written() > kMaxStreamBytes) return Fail(path, "the library is larger than a store file can hold");
    progress.Label("正在关闭文件：请稍候...");
    out.Flush();
    const std::string& file = sink.Finish(static_cast<uint32_t>(out.Written()));
    if (!WriteFileAtomic(path, file, &error, kPrivateFileMode)) return Fail(path, error);
    return true;
  } catch (const StoreError& e) {
    return Fail(path, e.what());
  } catch (const std::bad_alloc&) {
    return Fail(path, "out of memory");
  }
}

bool LoadFile(tvrlist& list, const std::string& path, bool showProgress) {
  std::string file;
  if (!ReadStoreFile(path, file)) return false;
  return LoadFromBytes(list, std::move(file), showProgress);
}

bool LoadFileTolerant(tvrlist& list, const std::string& path, std::optional<size_t>& damagedAt) {
  damagedAt.reset();
  std::string file;
  if (!ReadStoreFile(path, file)) return false;
  if (std::optional<size_t> size = DeclaredSize(file)) {
    InflateSource source(file, *size, true);
    ByteReader in(source, *size);
    // A file whose header inflates is a compressed one, however damaged after it.
    if (StartsWithHead(in)) {
      if (!LoadStreamTolerant(list, in, ReadBudget(*size, file.size()), damagedAt)) return false;
      if (!damagedAt && !source.Whole()) damagedAt = in.Pos();
      return true;
    }
  }
  ByteReader in(file.data(), file.size());
  if (!StartsWithHead(in)) throw StoreError(kDamagedFileMessage);
  return LoadStreamTolerant(list, in, ReadBudget(file.size(), file.size()), damagedAt);
}

bool CompressedDataDamaged(const std::string& path) {
  std::string file;
  if (!ReadStoreFile(path, file)) return false;
  const std::optional<size_t> size = DeclaredSize(file);
  if (!size) return false;
  InflateSource source(file, *size, true);
  ByteReader in(source, *size);
  return StartsWithHead(in) && !source.Whole();
}

bool LoadFromBytes(tvrlist& list, std::string fileBytes, bool showProgress) {
  if (std::optional<size_t> size = DeclaredSize(fileBytes)) {
    if (*size > (fileBytes.size() - kPrefixBytes) * kMaxStoreExpansion) {
      throw StoreLimitError("the file expands further than any store file");
    }
    try {
      InflateSource source(fileBytes, *size);
      ByteReader in(source, *size);
      bool accepted;
      try {
        accepted = LoadStream(list, in, ReadBudget(*size, fileBytes.size()), showProgress);
      } catch (const StoreLimitError&) {
        throw;  // at once: checking the rest of the file would cost what the limit saved
      } catch (const StoreError&) {
        source.Finish();  // an error in a valid file reaches the caller
        throw;
      }
      if (accepted) source.Finish();
      return accepted;
    } catch (const NotCompressed&) {
      Empty(list);
    }
  }
  return LoadFromStream(list, fileBytes, showProgress);
}

bool LoadFromStream(tvrlist& list, std::string_view stream, bool showProgress) {
  ByteReader in(stream.data(), stream.size());
  return LoadStream(list, in, ReadBudget(stream.size(), stream.size()), showProgress);
}
