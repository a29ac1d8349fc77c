/*
 * Implements LibrarySample: the constructor registers the record classes, creates the library's
 * document folder and writes a blank template for each of the two document kinds; the other
 * members add folder and document records to a list and write their files, look records up by
 * name, set the counter, and read the document folder back.
 */
#include "libraryfixture.h"

#include <filesystem>

#include "library/docfiles.h"
#include "platform/fsops.h"

namespace fs = std::filesystem;

LibrarySample::LibrarySample() {
  RegisterRecordClasses();
  EXPECT_TRUE(CreateFolder(lib.Folder()));
  WriteFile(folders.TemplateFile(DtDoc), "blank word");
  WriteFile(folders.TemplateFile(DtXls), "blank excel");
}

void LibrarySample::MakeSample() {
  Plant(kSample);
  SetCounter(8);
}

void LibrarySample::Plant(const std::string& notation) {
  PlantTree(Top(), notation, [this](TCodeOb& doc) { WriteFile(lib.DocFile(doc), doc.Mc + " content"); });
}

TCodeOb& LibrarySample::AddFolder(tvrlist& list, const std::string& name, bool withChildList) {
  auto ob = std::make_unique<TCodeOb>();
  ob->Mc = name;
  if (withChildList) ob->ChildList = std::make_unique<TCodeList>();
  // The reference is taken before the pointer moves into the list; the object itself stays put, so
  // the reference is valid while the list holds it.
  TCodeOb& added = *ob;
  list.AddOb(std::move(ob));
  return added;
}

TCodeOb& LibrarySample::AddDoc(tvrlist& list, const std::string& name, TDocType kind, int32_t id, bool withFile) {
  return AddDocFile(list, name + DocExtension(kind), id, withFile);
}

TCodeOb& LibrarySample::AddDocFile(tvrlist& list, const std::string& fileName, int32_t id, bool withFile) {
  const DocFromFile doc = DocFromFileName(fileName);
  auto ob = NewDocRecord(doc.name, doc.kind, id, doc.text);
  TCodeOb& added = *ob;
  list.AddOb(std::move(ob));
  if (withFile) WriteFile(lib.DocFile(added), doc.name + " content");
  return added;
}

// The first top-level record of that name that has the child wins; a later top record of the same
// name is tried next, and only when none fits does it throw.
TCodeOb& LibrarySample::Rec(const std::string& top, const std::string& child) {
  for (const TVrObPtr& ob : Top().Items()) {
    if (ob->Mc != top) continue;
    auto& record = dynamic_cast<TCodeOb&>(*ob);
    if (child.empty()) return record;
    for (const TVrObPtr& c : record.ChildList->Items())
      if (c->Mc == child) return dynamic_cast<TCodeOb&>(*c);
  }
  throw std::runtime_error("no record " + top + "/" + child);
}

void LibrarySample::SetCounter(int32_t value) {
  // The counter is held as the ID of the top list's attribute object, which is cast to TAttOb.
  lib.Counter();
  static_cast<TAttOb*>(Top().AttOb.get())->ID = value;
}

std::set<std::string> LibrarySample::Files() const {
  std::set<std::string> names;
  // Only the folder's own level is read, so files in any subfolder are left out.
  for (const auto& e : fs::directory_iterator(lib.Folder()))
    if (e.is_regular_file()) names.insert(e.path().filename().string());
  return names;
}

std::string LibrarySample::DocPath(const std::string& name, int32_t id, TDocType kind) const {
  return DocFileName(lib.Folder(), name, id, DocExtension(kind));
}

std::string LibrarySample::Outside(const std::string& name, const std::string& content) {
  const std::string path = tmp.Root() + "outside/" + name;
  WriteFile(path, content);
  return path;
}
