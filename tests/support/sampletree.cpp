/*
 * Builds record trees from a one-line notation and prints trees back in it, so tests can state and
 * compare whole trees as text. A name followed by ':' and a number is a document, whose name and
 * kind DocFromFileName derives from a file name. Any other name is a folder, and parentheses give
 * children. Planter walks the text with one cursor, calling the optional planted callback on each
 * document. Picture writes the same notation, showing a document's list only when it has elements.
 */
#include "sampletree.h"

#include <stdexcept>

#include "library/docfiles.h"

namespace {

class Planter {
 public:
  Planter(const std::string& text, const std::function<void(TCodeOb&)>& planted) : text_(text), planted_(planted) {}

  void List(tvrlist& list) {
    // A list ends at ')' or at the end of text, so End must reject a ')' left over at top level.
    while (at_ < text_.size() && text_[at_] != ')') {
      if (text_[at_] == ' ') {
        ++at_;
        continue;
      }
      Item(list);
    }
  }

  void End() {
    if (at_ != text_.size()) Fail("unexpected ')'");
  }

 private:
  void Item(tvrlist& list) {
    const std::string name = Token();
    if (name.empty()) Fail("a name is missing");
    TCodeOb* record;
    if (at_ < text_.size() && text_[at_] == ':') {
      ++at_;
      const DocFromFile doc = DocFromFileName(FileName(name));
      // std::stoi throws on an empty or non-numeric id.
      record = &Add(list, NewDocRecord(doc.name, doc.kind, std::stoi(Token()), doc.text));
      if (planted_) planted_(*record);
    } else {
      auto folder = std::make_unique<TCodeOb>();
      folder->Mc = name;
      folder->NodeStyle = DtFolder;
      record = &Add(list, std::move(folder));
    }
    if (at_ < text_.size() && text_[at_] == '(') {
      ++at_;
      // Parentheses give any item a child list, documents included.
      record->ChildList = std::make_unique<TCodeList>();
      List(*record->ChildList);
      if (at_ >= text_.size()) Fail("')' is missing");
      ++at_;
    }
  }

  // "合同" becomes "合同.doc" and "a.xls" is kept, while a trailing dot is dropped so "x." names a
  // file with no extension.
  static std::string FileName(const std::string& name) {
    if (name.back() == '.') return name.substr(0, name.size() - 1);
    return name.find('.') == std::string::npos ? name + ".doc" : name;
  }

  static TCodeOb& Add(tvrlist& list, std::unique_ptr<TCodeOb> record) {
    TCodeOb& added = *record;
    list.AddOb(std::move(record));
    return added;
  }

  std::string Token() {
    const size_t from = at_;
    while (at_ < text_.size() && std::string(" :()").find(text_[at_]) == std::string::npos) ++at_;
    return text_.substr(from, at_ - from);
  }

  [[noreturn]] void Fail(const std::string& why) const {
    throw std::invalid_argument("sample tree \"" + text_ + "\" at " + std::to_string(at_) + ": " + why);
  }

  const std::string& text_;
  const std::function<void(TCodeOb&)>& planted_;
  size_t at_ = 0;
};

void Picture(const tvrlist* list, std::string& out) {
  if (!list) return;
  for (const TVrObPtr& ob : list->Items()) {
    const auto* record = dynamic_cast<const TCodeOb*>(ob.get());
    // Siblings are separated by one space, except right after '('.
    if (!out.empty() && out.back() != '(') out += ' ';
    out += ob->Mc;
    if (record && record->IsDocument()) out += ":" + std::to_string(record->ID);
    // Copies give documents an empty child list: only a folder's list is shown.
    if (record && record->ChildList && (!record->IsDocument() || record->ChildList->Count() > 0)) {
      out += '(';
      Picture(record->ChildList.get(), out);
      out += ')';
    }
  }
}

}  // namespace

void PlantTree(tvrlist& list, const std::string& notation, const std::function<void(TCodeOb&)>& planted) {
  Planter planter(notation, planted);
  planter.List(list);
  planter.End();
}

std::string TreeOf(const tvrlist& list) {
  std::string out;
  Picture(&list, out);
  return out;
}
