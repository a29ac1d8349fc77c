#include "library/library.h"

#include "library/appfolder.h"
#include "library/docfiles.h"
#include "platform/fsops.h"
#include "store/storefile.h"

Library::Library(std::string name, const std::string& dataDir, std::unique_ptr<TCodeList> records)
    : name_(std::move(name)),
      folder_(dataDir + name_ + "/"),
      file_(dataDir + name_ + ".xxk"),
      records_(records ? std::move(records) : std::make_unique<TCodeList>()),
      history_(BinFolder()) {}

bool UsableLibraryName(const std::string& name) { return IsSafeFileName(name) && IsSafeFileName(name + ".xxk"); }

std::unique_ptr<Library> Library::Load(const std::string& name, const std::string& dataDir, bool showProgress) {
  auto records = std::make_unique<TCodeList>();
  if (!LoadFile(*records, dataDir + name + ".xxk", showProgress)) return nullptr;
  return std::make_unique<Library>(name, dataDir, std::move(records));
}

bool Library::Save(bool showProgress) {
  if (!SaveFile(*records_, file_, kProgressMax, showProgress)) return false;
  SetModified(false);
  return true;
}

void Library::SetModified(bool modified) {
  if (modified_ == modified) return;
  modified_ = modified;
  if (listener_) listener_(modified);
}

std::string Library::DocFile(const TCodeOb& record) const {
  return DocFileName(folder_, record.Mc, record.ID, record.NodeStyle);
}

bool Library::HasDocFile(const TCodeOb& record) const {
  const std::string path = DocFile(record);
  return !path.empty() && FileExists(path);
}
