#include "loadcheck.h"

#include <zlib.h>

#include <optional>

#include "store/objstream.h"
#include "store/records.h"
#include "store/storefile.h"

namespace {

// Answers every password prompt with "pw" and counts progress steps.
class FixedAnswerUi : public StoreUi {
 public:
  FixedAnswerUi() { SetStoreUi(this); }
  ~FixedAnswerUi() override { SetStoreUi(nullptr); }
  void ProgressBegin(const std::string&, int maximum) override {
    maximum_ = maximum;
    steps_ = 0;
  }
  void ProgressLabel(const std::string&) override {}
  void ProgressShow() override {}
  void ProgressStep() override { ++steps_; }
  void ProgressEnd() override {}
  bool AskPassword(std::string& typed) override {
    typed = "pw";
    return true;
  }
  void WrongPassword() override {}
  bool StepsWithinMaximum() const { return steps_ <= maximum_ || steps_ == 0; }

 private:
  int maximum_ = 0;
  int steps_ = 0;
};

// The stream SaveFile would compress for the list, or empty with `error` set.
std::string StreamOf(const tvrlist& list, std::string& error) {
  ByteWriter out;
  WriteHead(list, out, kDefaultProgressMax);
  if (!WriteBody(&list, out, &error)) return {};
  return std::move(out.bytes());
}

// The store-file form of a stream: size prefix and a zlib stream at level 1.
std::string Compressed(std::string_view stream) {
  uLongf size = compressBound(stream.size());
  std::string file(4 + size, '\0');
  auto n = static_cast<uint32_t>(stream.size());
  for (int i = 0; i < 4; ++i) file[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  compress2(reinterpret_cast<Bytef*>(file.data() + 4), &size, reinterpret_cast<const Bytef*>(stream.data()),
            stream.size(), 1);
  file.resize(4 + size);
  return file;
}

// What one load gave: refused, an error, or the stream the list writes back.
struct Outcome {
  bool accepted = false;
  std::optional<std::string> error;
  bool limited = false;  // the error was a limit of the store
  std::string written;
  std::string broken;  // a promise the load itself broke
};

template <typename Load>
Outcome Run(Load load) {
  FixedAnswerUi ui;
  tvrlist list;
  Outcome o;
  try {
    o.accepted = load(list);
  } catch (const StoreError& e) {
    o.error = e.what();
    o.limited = dynamic_cast<const StoreLimitError*>(&e) != nullptr;
    return o;
  }
  if (!ui.StepsWithinMaximum()) o.broken = "progress advanced past its maximum";
  if (!o.accepted) return o;
  std::string error;
  o.written = StreamOf(list, error);
  if (o.written.empty()) o.broken = "a loaded list cannot be written: " + error;
  return o;
}

}  // namespace

std::string CheckStoreBytes(std::string_view bytes) {
  RegisterRecordClasses();
  Outcome file = Run([&](tvrlist& l) { return LoadFromBytes(l, std::string(bytes), true); });
  if (!file.broken.empty()) return file.broken;

  // The bytes as an uncompressed stream load the same in their compressed form,
  // unless a limit stops the compressed form sooner: a file's memory budget follows
  // its size, which compression makes smaller.
  Outcome plain = Run([&](tvrlist& l) { return LoadFromStream(l, bytes, true); });
  Outcome packed = Run([&](tvrlist& l) { return LoadFromBytes(l, Compressed(bytes), true); });
  if (!plain.broken.empty()) return plain.broken;
  const bool stoppedSooner = packed.limited && !plain.limited;
  if (!stoppedSooner &&
      (plain.accepted != packed.accepted || plain.error != packed.error || plain.written != packed.written)) {
    return "a stream loads differently from its compressed form";
  }

  // What a load gave writes back to a stream that reads back to the same.
  if (file.accepted) {
    Outcome again = Run([&](tvrlist& l) { return LoadFromStream(l, file.written, false); });
    if (!again.accepted || again.error) return "a written list does not read back";
    if (again.written != file.written) return "a written list reads back differently";
  }
  return {};
}
