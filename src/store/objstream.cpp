#include "store/objstream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <optional>

#include "platform/text.h"
#include "store/progress.h"

namespace {

// Numbers in the stream are little-endian.
template <typename T>
T FromLittleEndian(T v) {
  if constexpr (std::endian::native == std::endian::big) {
    T r = 0;
    for (size_t i = 0; i < sizeof(T); ++i, v >>= 8) r = (r << 8) | (v & 0xFF);
    return r;
  }
  return v;
}

template <typename T>
void PutLittleEndian(char* p, T v) {
  v = FromLittleEndian(v);  // the same swap both ways
  std::memcpy(p, &v, sizeof v);
}

constexpr std::string_view kBeginObject = "BeginObject";
constexpr std::string_view kEndObject = "EndObject";
constexpr std::string_view kBeginHead = "BeginHead";
constexpr std::string_view kEndHead = "EndHead";
constexpr std::string_view kBFieldName = "BFieldName";
constexpr std::string_view kEFieldName = "EFieldName";
constexpr std::string_view kYChild = "ychild";
constexpr std::string_view kNChild = "nchild";
constexpr std::string_view kNil = "nil";

// ---- writing ----

// A token's 15 bytes, made once where the same token is written for many records.
using TokenBytes = std::array<char, kTokenSize>;

constexpr TokenBytes TokenOf(std::string_view text) {
  if (text.size() > kTokenSize - 1) throw StoreError("text too long for a token: " + std::string(text));
  TokenBytes t{};
  t[0] = static_cast<char>(text.size());
  for (size_t i = 0; i < text.size(); ++i) t[1 + i] = text[i];
  return t;
}

// Token B of an object list that holds no list, then the body of a missing list.
constexpr auto kNilAndMissingList = [] {
  std::array<char, 5 * kTokenSize> b{};
  const std::string_view tokens[] = {kNil, kBeginObject, kEndObject, kBeginHead, kEndHead};
  for (size_t i = 0; i < 5; ++i) {
    TokenBytes t = TokenOf(tokens[i]);
    for (size_t k = 0; k < kTokenSize; ++k) b[i * kTokenSize + k] = t[k];
  }
  return b;
}();

template <size_t N>
void Put(ByteWriter& out, const std::array<char, N>& bytes) {
  std::memcpy(out.Room(N), bytes.data(), N);
}

void WriteBodyAt(const tvrlist* list, ByteWriter& out, int depth);

void WriteText(ByteWriter& out, const std::string& utf8) {
  const size_t room = 4 * utf8.size();  // the most the code page form can take
  char* p = out.Room(4 + room);
  size_t len = Utf8ToCp936Into(utf8, p + 4);
  PutLittleEndian(p, static_cast<uint32_t>(len));
  out.Unwrite(room - len);
}

// ownerToken: the token of the owner list's first class (token A of object lists).
void WriteValues(const TokenBytes& ownerToken, TVrOb& ob, ByteWriter& out, int depth) {
  AdvanceStoreProgress();
  out.Boundary();
  for (const PropInfo& p : ob.Props()) {
    switch (p.kind) {
      case PropKind::Text:
        WriteText(out, *p.text(ob));
        break;
      case PropKind::Integer:
      case PropKind::Set:
        out.Int32(*p.integer(ob));
        break;
      case PropKind::Float:
        out.Double(*p.real(ob));
        break;
      case PropKind::Enum: {
        const std::vector<std::string>& names = *p.enumNames;
        int32_t value = p.getEnum(ob);
        if (value < 0 || value >= static_cast<int32_t>(names.size())) {
          throw StoreError(std::string("property ") + p.name + " of " + ob.ClassName() + " holds no valid value");
        }
        const std::string& name = names[value];
        const char length = static_cast<char>(name.size());
        out.Int32(static_cast<int32_t>(name.size() + 1));
        out.Raw(std::string_view(&length, 1));
        out.Raw(name);
        break;
      }
      case PropKind::ObjList: {
        const tvrlist* nested = p.list(ob)->get();
        Put(out, ownerToken);
        if (!nested) {
          Put(out, kNilAndMissingList);
          break;
        }
        out.Token(nested->FirstClassName());
        WriteBodyAt(nested, out, depth + 1);
        break;
      }
      case PropKind::Event:
        break;
    }
  }
}

void WriteBodyAt(const tvrlist* list, ByteWriter& out, int depth) {
  if (depth > kMaxListNesting) {
    throw StoreLimitError("lists nested deeper than " + std::to_string(kMaxListNesting) + " levels");
  }
  out.Token(kBeginObject);
  const TokenBytes ownerToken = TokenOf(list ? list->FirstClassName() : std::string());
  if (list && list->AttOb) {
    TVrOb& att = *list->AttOb;
    WriteFieldTable(att.ClassName(), out);
    out.Token(att.ClassName());
    WriteValues(ownerToken, att, out, depth);
  }
  out.Token(kEndObject);
  out.Token(kBeginHead);
  if (list) {
    const std::vector<TVrObPtr>& items = list->Items();
    if (items.empty()) {
      out.Token(kNChild);
    } else {
      out.Token(kYChild);
      out.Int32(static_cast<int32_t>(items.size()));
      const TVrOb& first = *items.front();
      out.Token(first.ClassName());
      WriteFieldTable(first.ClassName(), out);
      for (const TVrObPtr& ob : items) {
        // One field table serves the whole list, so every element must be of its class.
        if (&ob->Props() != &first.Props()) {
          throw StoreError(std::string("a list of ") + first.ClassName() + " holds a " + ob->ClassName());
        }
        WriteValues(ownerToken, *ob, out, depth);
      }
    }
  }
  out.Token(kEndHead);
}

// ---- reading ----

// What records, lists and texts take in memory, their allocations included: the
// largest record class and a list, and a list's slot for a record.
constexpr size_t kRecordCost = 128;
constexpr size_t kListCost = 128;
constexpr size_t kSlotCost = sizeof(TVrObPtr);
// An enumeration value is a length byte and a name of at most 255 bytes.
constexpr int32_t kMaxEnumBytes = 256;

// Thrown through every level of a tolerant read once it found the damage.
struct ReadStopped {};

class ReadContext {
 public:
  ReadContext(size_t budget, bool readTolerant) : tolerant(readTolerant), left_(budget) {}
  void Charge(size_t bytes) {
    if (bytes > left_) throw StoreLimitError("the data would need more memory than any library");
    left_ -= bytes;
  }
  size_t Left() const { return left_; }
  int depth = 0;

  // A tolerant read ends at the first error, which is where its damage starts: the
  // deepest level that sees the error tells where.
  const bool tolerant;
  std::optional<size_t> damagedAt;
  [[noreturn]] void Stop(size_t at) {
    if (!damagedAt) damagedAt = at;
    throw ReadStopped{};
  }

  // One level of list nesting for as long as it lives.
  struct Level {
    explicit Level(ReadContext& c) : ctx(c) { ++ctx.depth; }
    ~Level() { --ctx.depth; }
    ReadContext& ctx;
  };

 private:
  size_t left_;
};

bool ReadBodyAt(tvrlist& list, ByteReader& in, ReadContext& ctx);

// One field-table entry resolved against the class: the property the value goes
// to, or none when the class does not declare it with that kind.
struct FieldSlot {
  int32_t kind;
  const PropInfo* prop;
};

// A text of len code-page bytes into `text`. Its bytes, which the reader may have to
// hold whole, and the most their UTF-8 form can take (four bytes each) must fit what
// is left before either is made: a text longer than any library holds is refused
// unread. The UTF-8 form is then charged at its size.
void ReadText(ByteReader& in, size_t len, std::string& text, ReadContext& ctx) {
  if (len > in.Remaining()) throw StoreError("unexpected end of data");  // cut short: no limit reached
  if (5 * len > ctx.Left()) {
    throw StoreLimitError("a text of " + std::to_string(len) + " bytes, longer than any library holds");
  }
  std::string_view bytes = in.Raw(len);
  text.clear();
  AppendCp936AsUtf8(text, bytes);
  ctx.Charge(text.size());
}

void ReadValue(ByteReader& in, const FieldSlot& slot, TVrOb& ob, ReadContext& ctx) {
  switch (static_cast<PropKind>(slot.kind)) {
    case PropKind::Text: {
      int32_t len = in.Int32();
      if (len < 0) throw StoreError("negative text length");
      if (slot.prop) {
        ReadText(in, static_cast<size_t>(len), *slot.prop->text(ob), ctx);
      } else {
        in.Skip(static_cast<size_t>(len));  // through the window, which never has to hold it whole
      }
      break;
    }
    case PropKind::Integer:
    case PropKind::Set: {
      int32_t v = in.Int32();
      if (slot.prop) *slot.prop->integer(ob) = v;
      break;
    }
    case PropKind::Float: {
      double v = in.Double();
      if (slot.prop) *slot.prop->real(ob) = v;
      break;
    }
    case PropKind::Enum: {
      int32_t count = in.Int32();
      if (count < 0) throw StoreError("negative enumeration length");
      if (!slot.prop) {
        in.Skip(static_cast<size_t>(count));
        break;
      }
      if (count > kMaxEnumBytes) throw StoreError("an enumeration value longer than any name");
      std::string_view bytes = in.Raw(static_cast<size_t>(count));
      std::string_view name = bytes.empty() ? bytes : bytes.substr(1);
      const std::vector<std::string>& names = *slot.prop->enumNames;
      auto it =
          std::find_if(names.begin(), names.end(), [&](const std::string& n) { return SameNameIgnoringCase(n, name); });
      if (it == names.end()) {
        throw StoreError("unknown value \"" + std::string(name) + "\" of property " + slot.prop->name);
      }
      slot.prop->setEnum(ob, static_cast<int32_t>(it - names.begin()));
      break;
    }
    case PropKind::ObjList: {
      in.TokenView();  // class of the owner list's first element
      if (in.TokenView() == kNil) {
        in.Raw(4 * kTokenSize);  // the body of a missing list
        break;
      }
      ctx.Charge(kListCost);
      TVrListPtr nested = std::make_unique<tvrlist>();
      tvrlist& body = *nested;
      // Attached before it is read, so that a tolerant read keeps what it read of it.
      if (slot.prop) *slot.prop->list(ob) = std::move(nested);
      AdvanceStoreProgress();
      ReadContext::Level level(ctx);
      ReadBodyAt(body, in, ctx);  // a failure inside ends only the nested read
      break;
    }
    default:
      throw StoreError("unknown kind code " + std::to_string(slot.kind));
  }
}

// Reads records of one registered class with one field table.
class RecordReader {
 public:
  RecordReader(ClassRegistry::Factory make, const FieldTable& table) : make_(make) {
    TVrObPtr blank = make_();
    slots_.reserve(table.size());
    for (const auto& [name, kind] : table) {
      const PropInfo* prop = blank->FindProp(name);
      if (prop && static_cast<int32_t>(prop->kind) != kind) prop = nullptr;
      slots_.push_back({kind, prop});
      minBytes_ += MinValueBytes(kind);
    }
  }

  TVrObPtr Read(ByteReader& in, ReadContext& ctx) const {
    ctx.Charge(kRecordCost);
    TVrObPtr ob = make_();
    for (const FieldSlot& slot : slots_) ReadValue(in, slot, *ob, ctx);
    return ob;
  }

  // Read for a tolerant read, adding the record to the list once it is read whole. At
  // the first error the whole read stops. A record cut inside a list of its own stays
  // when that list holds records (what was read below it is worth more than its fields
  // after the list, which keep their defaults); any other record cut short is left
  // out, and the damage starts at it.
  void ReadInto(tvrlist& list, ByteReader& in, ReadContext& ctx) const {
    const size_t start = in.Pos();
    ctx.Charge(kRecordCost);
    TVrObPtr ob = make_();
    try {
      for (const FieldSlot& slot : slots_) ReadValue(in, slot, *ob, ctx);
    } catch (const StoreLimitError&) {
      throw;
    } catch (const StoreError&) {
      KeepCut(list, std::move(ob), start, ctx);
      ctx.Stop(start);
    } catch (const ReadStopped&) {
      KeepCut(list, std::move(ob), start, ctx);
      throw;
    }
    list.AddOb(std::move(ob));
  }

  // The fewest stream bytes one record can take.
  size_t MinBytes() const { return minBytes_; }

 private:
  static size_t MinValueBytes(int32_t kind) {
    switch (static_cast<PropKind>(kind)) {
      case PropKind::Float:
        return 8;
      case PropKind::ObjList:
        return 6 * kTokenSize;
      default:
        return 4;
    }
  }

  // A record cut short: kept when a list of its own holds records, else left out.
  void KeepCut(tvrlist& list, TVrObPtr ob, size_t start, ReadContext& ctx) const {
    for (const FieldSlot& slot : slots_) {
      if (!slot.prop || slot.prop->kind != PropKind::ObjList) continue;
      const TVrListPtr& held = *slot.prop->list(*ob);
      if (held && held->Count() > 0) {
        list.AddOb(std::move(ob));
        return;
      }
    }
    ctx.damagedAt = start;
  }

  ClassRegistry::Factory make_;
  std::vector<FieldSlot> slots_;
  size_t minBytes_ = 0;
};

ClassRegistry::Factory FindClass(std::string_view className) {
  ClassRegistry::Factory make = ClassRegistry::Find(className);
  if (!make) throw StoreError("class not registered: " + std::string(className));
  return make;
}

// Appends records until the list holds count of them or the data ends.
void ReadElements(tvrlist& list, ByteReader& in, const RecordReader& reader, int32_t count, ReadContext& ctx) {
  if (count > list.Count()) {
    // Room for no more records than the remaining bytes can hold.
    size_t fit = in.Remaining() / std::max<size_t>(reader.MinBytes(), 1);
    size_t room = std::min<size_t>(static_cast<size_t>(count - list.Count()), fit);
    ctx.Charge(room * kSlotCost);
    list.Reserve(list.Count() + room);
  }
  while (!in.AtEnd()) {
    if (ctx.tolerant)
      reader.ReadInto(list, in, ctx);
    else
      list.AddOb(reader.Read(in, ctx));
    if (list.Count() == count) break;
  }
}

bool ReadBodyAt(tvrlist& list, ByteReader& in, ReadContext& ctx) {
  if (ctx.depth > kMaxListNesting) {
    throw StoreLimitError("lists nested deeper than " + std::to_string(kMaxListNesting) + " levels");
  }
  in.TokenView();  // "BeginObject"
  if (!SameNameIgnoringCase(in.TokenView(), kEndObject)) {
    FieldTable table = ReadFieldTable(in);  // the token just read opened it
    std::string className(in.TokenView());
    list.AttOb = RecordReader(FindClass(className), table).Read(in, ctx);
    in.TokenView();  // "EndObject"
  }
  try {
    in.TokenView();  // "BeginHead"
    std::string_view t = in.TokenView();
    if (SameNameIgnoringCase(t, kEndHead)) return true;  // a missing list
    if (!SameNameIgnoringCase(t, kYChild)) {
      in.TokenView();  // "EndHead" of an empty list
      return true;
    }
    int32_t count = in.Int32();
    ClassRegistry::Factory make = FindClass(in.TokenView());
    in.TokenView();  // "BFieldName"
    RecordReader reader(make, ReadFieldTable(in));
    for (;;) {
      AdvanceStoreProgress();
      ReadElements(list, in, reader, count, ctx);
      if (ctx.tolerant && in.AtEnd() && list.Count() < count) ctx.Stop(in.Pos());  // the data ends early
      if (in.Remaining() <= static_cast<size_t>(kTokenSize)) {
        in.Raw(in.Remaining());  // the data ends with this token, whatever it says
        return true;
      }
      if (SameNameIgnoringCase(in.TokenView(), kEndHead)) return true;
    }
  } catch (const StoreLimitError&) {
    throw;
  } catch (const StoreError&) {
    if (ctx.tolerant) ctx.Stop(in.Pos());
    return false;
  }
}

}  // namespace

// ---- byte streams ----

void ByteWriter::Token(std::string_view cp936Text) {
  if (cp936Text.size() > kTokenSize - 1) {
    throw StoreError("text too long for a token (14 bytes at most): " + Cp936ToUtf8(cp936Text));
  }
  char* slot = Room(kTokenSize);
  std::memset(slot, 0, kTokenSize);
  slot[0] = static_cast<char>(cp936Text.size());
  std::memcpy(slot + 1, cp936Text.data(), cp936Text.size());
}

void ByteWriter::Int32(int32_t v) { PutLittleEndian(Room(4), static_cast<uint32_t>(v)); }

void ByteWriter::Double(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  PutLittleEndian(Room(8), u);
}

ByteWriter::ByteWriter(ByteSink& sink) : sink_(&sink) { buf_.resize(kChunkBytes + (size_t(64) << 10)); }

void ByteWriter::Grow(size_t n) { buf_.resize(std::max(2 * buf_.size(), used_ + n + (size_t(64) << 10))); }

void ByteWriter::Flush() {
  if (!sink_ || used_ == 0) return;
  sink_->Write(std::string_view(buf_.data(), used_));
  handedOn_ += used_;
  used_ = 0;
}

void ByteReader::Refill(size_t n) {
  if (n > Remaining() || !source_) throw StoreError("unexpected end of data");
  // Keep one token before the position for Back.
  size_t keep = std::min<size_t>(pos_, kTokenSize);
  size_t from = pos_ - keep;
  size_t have = avail_ - from;
  size_t want = std::min(std::max(kWindowBytes, keep + n), keep + Remaining());
  // A window grown for one long read goes back to its usual size after it.
  std::vector<char> next;
  if (window_.size() < want || window_.size() > std::max(want, kWindowBytes)) next.resize(want);
  char* dst = next.empty() ? window_.data() : next.data();
  if (have > 0) std::memmove(dst, p_ + from, have);
  if (!next.empty()) window_.swap(next);
  offset_ += from;
  pos_ = keep;
  avail_ = have;
  p_ = window_.data();
  size_t goal = std::min(window_.size(), keep + Remaining());
  while (avail_ < goal) {
    size_t got = source_->Read(window_.data() + avail_, goal - avail_);
    if (got == 0) {
      // A source whose data ends early (a damaged file read tolerantly) still
      // serves the bytes it has.
      if (avail_ >= keep + n) break;
      throw StoreError("unexpected end of data");
    }
    avail_ += got;
  }
}

std::string_view ByteReader::TokenView() {
  std::string_view slot = Raw(kTokenSize);
  size_t n = std::min<size_t>(static_cast<unsigned char>(slot[0]), kTokenSize - 1);
  return slot.substr(1, n);
}

std::string ByteReader::Token() { return std::string(TokenView()); }

int32_t ByteReader::Int32() {
  uint32_t u;
  std::memcpy(&u, Raw(4).data(), 4);
  return static_cast<int32_t>(FromLittleEndian(u));
}

double ByteReader::Double() {
  uint64_t u;
  std::memcpy(&u, Raw(8).data(), 8);
  u = FromLittleEndian(u);
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

void ByteReader::Skip(size_t n) {
  if (n > Remaining()) throw StoreError("unexpected end of data");
  for (size_t step; n > 0; n -= step) {
    step = std::min(n, kWindowBytes - kTokenSize);  // never more than the window holds
    Raw(step);
  }
}

void ByteReader::Back(size_t n) {
  if (n > pos_ || n > static_cast<size_t>(kTokenSize)) throw StoreError("stepped back before the start of data");
  pos_ -= n;
}

// ---- list bodies ----

void WriteFieldTable(std::string_view className, ByteWriter& out) {
  TVrObPtr blank = ClassRegistry::Create(className);
  out.Token(kBFieldName);
  for (const PropInfo& p : blank->Props()) {
    if (p.kind == PropKind::Event) continue;
    out.Token(p.name);
    out.Int32(static_cast<int32_t>(p.kind));
  }
  out.Token(kEFieldName);
}

bool WriteBody(const tvrlist* list, ByteWriter& out, std::string* error) {
  try {
    WriteBodyAt(list, out, 0);
    return true;
  } catch (const StoreError& e) {
    if (error) *error = e.what();
  } catch (const std::bad_alloc&) {
    if (error) *error = "out of memory";
  }
  return false;
}

size_t ReadBudget(size_t streamBytes, size_t fileBytes) {
  return kBaseBudget + std::min(2 * streamBytes, kBudgetPerFileByte * fileBytes);
}

bool ReadBody(tvrlist& list, ByteReader& in, size_t budget) {
  ReadContext ctx(budget, false);
  return ReadBodyAt(list, in, ctx);
}

std::optional<size_t> ReadBodyTolerant(tvrlist& list, ByteReader& in, size_t budget) {
  ReadContext ctx(budget, true);
  const size_t start = in.Pos();
  try {
    ReadBodyAt(list, in, ctx);
    return std::nullopt;
  } catch (const ReadStopped&) {
    return ctx.damagedAt;
  } catch (const StoreLimitError&) {
    throw;
  } catch (const StoreError&) {
    return start;  // the attribute object cannot be read, nor anything after it
  }
}

FieldTable ReadFieldTable(ByteReader& in) {
  FieldTable table;
  for (;;) {
    std::string name(in.TokenView());
    if (SameNameIgnoringCase(name, kEFieldName)) return table;
    if (table.size() == kMaxFields) {
      throw StoreLimitError("a field table of more than " + std::to_string(kMaxFields) + " fields");
    }
    int32_t kind = in.Int32();
    table.emplace_back(std::move(name), kind);
  }
}
