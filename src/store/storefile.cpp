#include "store/storefile.h"

#include <zlib.h>

#include <memory>
#include <new>

#include "platform/fsops.h"
#include "platform/text.h"
#include "store/progress.h"

namespace {

constexpr std::string_view kBeginHead = "BeginHead";
constexpr std::string_view kEndHead = "EndHead";
constexpr size_t kPrefixBytes = 4;
// Deflate never expands data more than 1032 times.
constexpr size_t kMaxDeflateRatio = 1032;

thread_local std::string lastSaveError;

// The object stream of a load: either inflated into its own buffer or, for a file
// that is not a valid compressed store file, the file bytes themselves.
struct LoadedStream {
  std::unique_ptr<char[]> inflated;
  std::string raw;
  const char* data = nullptr;
  size_t size = 0;
};

uint32_t ReadPrefix(const std::string& file) {
  uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(file[i]);
  return u;
}

// Inflates the zlib stream behind the size prefix into exactly the declared number
// of bytes. Null when the file is not a valid compressed store file: too short, a
// declared size beyond what deflate or any library can reach, a damaged stream, or
// one that ends early or late.
std::unique_ptr<char[]> Inflate(const std::string& file, size_t& size) {
  if (file.size() < kPrefixBytes) return nullptr;
  size = ReadPrefix(file);
  size_t packed = file.size() - kPrefixBytes;
  if (packed > UINT32_MAX) return nullptr;
  if (size > kMaxStreamBytes || size > packed * kMaxDeflateRatio) return nullptr;
  std::unique_ptr<char[]> out(new (std::nothrow) char[size ? size : 1]);
  if (!out) return nullptr;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return nullptr;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + kPrefixBytes));
  z.avail_in = static_cast<uInt>(packed);
  z.next_out = reinterpret_cast<Bytef*>(out.get());
  z.avail_out = static_cast<uInt>(size);
  int rc = inflate(&z, Z_FINISH);
  bool ok = rc == Z_STREAM_END && z.total_out == size;
  inflateEnd(&z);
  return ok ? std::move(out) : nullptr;
}

bool Fail(const std::string& path, const std::string& reason) {
  lastSaveError = path + ": " + reason;
  return false;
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
  in.TokenView();  // "BeginHead"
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
  int32_t count = in.Int32();
  progress.Begin("正在读取数据：请稍候...", count);
  in.TokenView();  // "EndHead"
  return true;
}

bool SaveFile(tvrlist& list, const std::string& path, int progressMax, bool showProgress) {
  return SaveFileWithCount(list, path, progressMax, showProgress);
}

bool SaveFileWithCount(tvrlist& list, const std::string& path, std::optional<int32_t> headerCount,
                       bool showProgress) {
  lastSaveError.clear();
  StoreProgress progress;
  progress.Begin("正在保存数据：请稍候...", headerCount.value_or(0));
  if (showProgress) progress.Show();
  try {
    ByteWriter out;
    WriteHead(list, out, headerCount);
    std::string error;
    if (!WriteBody(&list, out, &error)) return Fail(path, error);
    const std::string& stream = out.bytes();
    if (stream.size() > kMaxStreamBytes) return Fail(path, "the library is larger than a store file can hold");
    progress.Label("正在关闭文件：请稍候...");

    uLongf packedSize = compressBound(stream.size());
    std::string file(kPrefixBytes + packedSize, '\0');
    auto size = static_cast<uint32_t>(stream.size());
    for (size_t i = 0; i < kPrefixBytes; ++i) file[i] = char((size >> (8 * i)) & 0xFF);
    if (compress2(reinterpret_cast<Bytef*>(file.data() + kPrefixBytes), &packedSize,
                  reinterpret_cast<const Bytef*>(stream.data()), stream.size(), 1) != Z_OK) {
      return Fail(path, "compression failed");
    }
    file.resize(kPrefixBytes + packedSize);
    out.bytes().clear();
    out.bytes().shrink_to_fit();
    if (!WriteFileAtomic(path, file, &error)) return Fail(path, error);
    return true;
  } catch (const StoreError& e) {
    return Fail(path, e.what());
  } catch (const std::bad_alloc&) {
    return Fail(path, "out of memory");
  }
}

bool LoadFile(tvrlist& list, const std::string& path, bool showProgress) {
  if (!FileExists(path)) return false;
  std::string file;
  if (!ReadWholeFile(path, file)) throw StoreError("cannot read " + path);
  return LoadFromBytes(list, std::move(file), showProgress);
}

bool LoadFromBytes(tvrlist& list, std::string fileBytes, bool showProgress) {
  LoadedStream stream;
  stream.inflated = Inflate(fileBytes, stream.size);
  if (stream.inflated) {
    stream.data = stream.inflated.get();
    std::string().swap(fileBytes);  // the compressed bytes are not needed any more
  } else {
    stream.raw = std::move(fileBytes);
    stream.data = stream.raw.data();
    stream.size = stream.raw.size();
  }
  ByteReader in(stream.data, stream.size);
  StoreProgress progress;
  if (!ReadHead(list, in, progress)) return false;
  if (showProgress) progress.Show();
  ReadBody(list, in);
  return true;
}
