// Builds object-stream and store-file bytes by hand, item by item as the stream's
// byte tables lay them out, so tests compare the writer and feed the reader with
// bytes that do not come from the code under test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class StreamBuilder {
 public:
  // A 15-byte token; `fill` goes into the bytes after the text.
  StreamBuilder& Token(std::string_view text, char fill = '\0') {
    std::string slot(15, fill);
    slot[0] = static_cast<char>(text.size());
    slot.replace(1, text.size(), text);
    bytes_ += slot;
    return *this;
  }
  StreamBuilder& Int32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    return *this;
  }
  StreamBuilder& Double(double v) {
    uint64_t u;
    static_assert(sizeof u == sizeof v);
    __builtin_memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    return *this;
  }
  // A text value: 4-byte length, then the code-page bytes.
  StreamBuilder& Text(std::string_view cp936) {
    Int32(static_cast<int32_t>(cp936.size()));
    bytes_ += cp936;
    return *this;
  }
  // An enumeration value: count, length byte, name.
  StreamBuilder& Enum(std::string_view name) {
    Int32(static_cast<int32_t>(name.size() + 1));
    bytes_.push_back(static_cast<char>(name.size()));
    bytes_ += name;
    return *this;
  }
  StreamBuilder& Raw(std::string_view b) {
    bytes_ += b;
    return *this;
  }
  // A field table from (name, kind code) pairs.
  StreamBuilder& Fields(std::initializer_list<std::pair<std::string_view, int32_t>> fields) {
    Token("BFieldName");
    for (const auto& [name, kind] : fields) Token(name).Int32(kind);
    return Token("EFieldName");
  }
  // The four tokens of a missing list.
  StreamBuilder& MissingList() { return Token("BeginObject").Token("EndObject").Token("BeginHead").Token("EndHead"); }
  // The file header: password, text and, unless count is negative, the progress count.
  StreamBuilder& Head(std::string_view password = "", std::string_view text = "", int32_t count = 10000) {
    Token("BeginHead").Token(password).Token(text);
    if (count >= 0) Int32(count);
    return Token("EndHead");
  }

  // The field tables of the system's classes.
  StreamBuilder& CodeObFields() {
    return Fields(
        {{"Mc", 1}, {"ID", 2}, {"NodeID", 2}, {"NodeStyle", 4}, {"ChildList", 5}, {"Text", 1}, {"IsExpand", 4}});
  }
  StreamBuilder& AttObFields() { return Fields({{"Mc", 1}, {"ID", 2}, {"PassWord", 1}}); }
  // The values of a TCodeOb without child list (token A is the owner list's first class).
  StreamBuilder& CodeOb(std::string_view mc, int32_t id, std::string_view style, std::string_view text = "",
                        std::string_view expand = "False") {
    Text(mc).Int32(id).Int32(0).Enum(style).Token("TCodeOb").Token("nil").MissingList();
    return Text(text).Enum(expand);
  }

  const std::string& bytes() const { return bytes_; }
  std::string&& take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// The body of the worked example: a library whose TAttOb has ID 3 and empty texts,
// holding one TCodeOb "A" with ID 1, NodeID 0, DtDoc, no child list, empty Text,
// IsExpand false.
inline std::string WorkedExampleBody() {
  return StreamBuilder()
      .Token("BeginObject")
      .AttObFields()
      .Token("TAttOb")
      .Text("")
      .Int32(3)
      .Text("")
      .Token("EndObject")
      .Token("BeginHead")
      .Token("ychild")
      .Int32(1)
      .Token("TCodeOb")
      .CodeObFields()
      .CodeOb("A", 1, "DtDoc")
      .Token("EndHead")
      .take();
}
