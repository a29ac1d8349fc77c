// Store files: a 4-byte little-endian uncompressed size, then one zlib stream (level 1)
// of the object stream: header (password, text, optional progress count) and the root
// list body. A file that is not a valid compressed store file is read as an
// uncompressed stream. Saves are atomic: temporary file in the same folder, flushed,
// renamed over the old file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/objstream.h"
#include "store/vrob.h"

// The two small windows of a store operation, supplied by the program: a progress
// window (Qt in the programs, the console in the tool, nothing in most tests) and
// the password prompt.
class StoreUi {
 public:
  virtual ~StoreUi() = default;
  // Progress window lifetime: created hidden with a label and a maximum.
  virtual void ProgressBegin(const std::string& label, int maximum) = 0;
  virtual void ProgressLabel(const std::string& label) = 0;
  virtual void ProgressShow() = 0;
  virtual void ProgressStep() = 0;  // one step, never past the maximum
  virtual void ProgressEnd() = 0;
  // Password prompt: true with the typed text on OK, false on any other close.
  virtual bool AskPassword(std::string& typed) = 0;
  // "密码错误！", title "Talvik软件", error icon.
  virtual void WrongPassword() = 0;
};

// The process-wide store UI; null means no windows (progress ignored, prompts refused).
void SetStoreUi(StoreUi* ui);
// This thread's store UI while it has one (ThreadStoreUi), else the process-wide one.
StoreUi* GetStoreUi();
// Gives the thread that makes it a store UI of its own while it lives: a thread that
// reads files in the background must never reach the program's windows.
class ThreadStoreUi {
 public:
  explicit ThreadStoreUi(StoreUi* ui);
  ~ThreadStoreUi();
  ThreadStoreUi(const ThreadStoreUi&) = delete;
  ThreadStoreUi& operator=(const ThreadStoreUi&) = delete;

 private:
  StoreUi* before_;
};

// Why the last SaveFile on this thread failed (path and reason), for the caller's message.
const std::string& LastSaveError();

// The progress count the system writes into every header.
constexpr int kDefaultProgressMax = 10000;
// The largest object stream a store file may declare (and SaveFile writes).
constexpr size_t kMaxStreamBytes = size_t(1) << 30;

// What a file tells that is not a store file or is damaged past reading.
inline const char* const kDamagedFileMessage = "文件已经被损坏！";

// The header: "BeginHead", the list's header password and header text, the progress
// count (none: a header without count, the older form), "EndHead". Throws StoreError
// when a header text is longer than a token holds.
void WriteHead(const tvrlist& list, ByteWriter& out, std::optional<int32_t> progressCount);
// Reads the header into the list's header texts, asking for the password when the
// header carries one (false: refused). A stream that does not begin with "BeginHead"
// throws StoreError (kDamagedFileMessage) before anything is asked. A header with a progress count begins the
// progress indicator, which the caller ends.
class StoreProgress;
bool ReadHead(tvrlist& list, ByteReader& in, StoreProgress& progress);

bool SaveFile(tvrlist& list, const std::string& path, int progressMax, bool showProgress);
// SaveFile writing the given header count, or a header without count (then the
// progress indicator has no steps), for tools that reproduce a file's header.
bool SaveFileWithCount(tvrlist& list, const std::string& path, std::optional<int32_t> headerCount, bool showProgress);
// The list must be empty and without attribute object. Throws StoreError for an
// error in the attribute-object section of the root body (unregistered class), a
// header cut short, a stream past the store's limits (StoreLimitError: one that
// would take more memory than ReadBudget allows for it and its file, or a compressed
// file that expands further than any store file), and a file that cannot be read or
// is larger than any store file.
bool LoadFile(tvrlist& list, const std::string& path, bool showProgress);
// LoadFile for a file that may be damaged, reading what can be read: a compressed
// file as far as its data inflates cleanly, and the body as ReadBodyTolerant reads
// it. damagedAt: where the damage starts in the object stream, none when the file
// read whole (a compressed file whose end or checksum is lost, every record read,
// is damaged at the end of its data). False as LoadFile; throws StoreError when not
// even the header can be read, and StoreLimitError as LoadFile.
bool LoadFileTolerant(tvrlist& list, const std::string& path, std::optional<size_t>& damagedAt);
// Whether the file is a compressed store file, its header inflating, whose data is
// damaged: it does not inflate whole to its declared size, or its checksum differs.
// LoadFile reads such a file as an uncompressed stream.
bool CompressedDataDamaged(const std::string& path);
// LoadFile on the bytes of a file that exists.
bool LoadFromBytes(tvrlist& list, std::string fileBytes, bool showProgress);
// LoadFile on bytes taken as an uncompressed stream, whatever they look like.
bool LoadFromStream(tvrlist& list, std::string_view stream, bool showProgress);
