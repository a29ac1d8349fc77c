// dump, write, stat and copy: library and catalogue files through LoadFile and SaveFile.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <optional>

#include "commands.h"
#include "consolestoreui.h"
#include "folderheld.h"
#include "library/savelineage.h"
#include "library/versionstore.h"
#include "libraryargument.h"
#include "libraryjson.h"
#include "platform/fsops.h"
#include "platform/text.h"
#include "store/records.h"
#include "store/storefile.h"

namespace {

constexpr int kExitOk = 0;

// Prints the usage line on standard error and returns kExitFailed, as Complain does.
int Usage(const char* command, const char* args) {
  return Complain(std::string("usage: varnel-tool ") + command + " " + args);
}

// Loads path into list. Nothing when it loaded, else the exit code after telling why.
std::optional<int> Load(const std::string& path, tvrlist& list) {
  // Checked before LoadFile so that a missing file gets its own message, with exit code 1.
  if (!FileExists(path)) return Complain(path + ": no such file");
  try {
    // A false return is told as a refusal for want of the password, exit code 2; store errors and
    // exhausted memory give exit code 1 with the reason.
    if (LoadFile(list, path, false)) return std::nullopt;
    return Refused(path);
  } catch (const StoreError& e) {
    return Complain(path + ": " + e.what());
  } catch (const std::bad_alloc&) {
    return Complain(path + ": out of memory");
  }
}

void PrintJson(const Json& j) { std::cout << j.dump() << '\n' << std::flush; }

struct Counts {
  int64_t nodes = 0, folders = 0, documents = 0;
  int depth = 0;
};

// Counts every TCodeOb below list, where level is the depth of list's own nodes; items of another
// class are skipped with everything under them. A node that is neither a document nor a folder
// counts only in nodes. A folder at level 1 holding one document gives nodes 2, folders 1,
// documents 1 and depth 2.
void CountNodes(const tvrlist* list, int level, Counts& c) {
  if (!list) return;
  for (const TVrObPtr& ob : list->Items()) {
    auto* node = dynamic_cast<const TCodeOb*>(ob.get());
    if (!node) continue;
    ++c.nodes;
    if (node->IsDocument()) {
      ++c.documents;
    } else if (node->NodeStyle == DtFolder) {
      ++c.folders;
    }
    c.depth = std::max(c.depth, level);
    CountNodes(node->ChildList.get(), level + 1, c);
  }
}

std::optional<std::string> ReadInput(const std::string& source) {
  // "-" reads all of standard input up to its end, so write can take its JSON from a pipe.
  if (source == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
  std::string bytes;
  if (!ReadWholeFile(source, bytes)) return std::nullopt;
  return bytes;
}

// The list and header that a dump describes; throws JsonInputError.
struct WriteInput {
  std::unique_ptr<tvrlist> list;
  // Stays at kDefaultProgressMax when the header omits progress; a null progress empties it.
  std::optional<int32_t> headerCount = kDefaultProgressMax;
};

std::string HeaderText(const Json& header, const char* key) {
  const Json& v = header[key];
  if (!v.is_string()) throw JsonInputError(std::string("header.") + key + ": expected a text");
  std::string text = v.get<std::string>();
  // The limit applies to the text converted to the files' code page, where a Chinese character
  // takes two bytes, so fewer characters fit than the UTF-8 length suggests.
  if (Utf8ToCp936(text).size() > kTokenSize - 1) {
    throw JsonInputError(std::string("header.") + key + ": longer than 14 bytes in the files' code page");
  }
  return text;
}

WriteInput ParseWriteInput(const Json& doc) {
  if (!doc.is_object()) throw JsonInputError("expected an object with \"header\" and \"list\"");
  for (const auto& [key, value] : doc.items()) {
    if (key != "header" && key != "list") throw JsonInputError("unknown member \"" + key + "\"");
  }
  // The list is required and may not be null, since ListFromJson returns nothing for null; without
  // a header, WriteInput's defaults and the new list's own values stay.
  if (!doc.contains("list")) throw JsonInputError("list: missing");
  WriteInput in;
  in.list = ListFromJson(doc["list"], "list");
  if (!in.list) throw JsonInputError("list: the file's own list cannot be missing");
  if (!doc.contains("header")) return in;
  const Json& header = doc["header"];
  if (!header.is_object()) throw JsonInputError("header: expected an object");
  for (const auto& [key, value] : header.items()) {
    if (key == "password") {
      if (value.is_string()) {
        in.list->HeadPassword = HeaderText(header, "password");
      } else if (value != false) {
        throw JsonInputError("header.password: expected a text or false");
      }
    } else if (key == "text") {
      in.list->HeadText = HeaderText(header, "text");
    } else if (key == "progress") {
      if (value.is_null()) {
        in.headerCount.reset();
      } else if (value.is_number_integer() && value >= INT32_MIN && value <= INT32_MAX) {
        in.headerCount = value.get<int32_t>();
      } else {
        throw JsonInputError("header.progress: expected a 32-bit integer or null");
      }
    } else {
      throw JsonInputError("header: unknown member \"" + key + "\"");
    }
  }
  return in;
}

// A library file NAME.xxk beside its document folder NAME keeps its history as the
// program's saves do (SaveKeepingHistory); any other store file is written alone.
int Save(tvrlist& list, const std::string& path, std::optional<int32_t> headerCount) {
  const auto write = [&] { return SaveFileWithCount(list, path, headerCount, false); };
  constexpr std::string_view kLibraryExtension = ".xxk";
  // The path must be longer than the extension, so a bare ".xxk" is written alone;
  // "data/Notes.xxk" gives the folder "data/Notes/".
  const bool library = path.size() > kLibraryExtension.size() && path.ends_with(kLibraryExtension);
  const std::string folder = path.substr(0, path.size() - kLibraryExtension.size()) + "/";
  bool written = false;
  // History is kept only when the document folder exists beside the file.
  if (library && FolderExists(folder)) {
    VersionStore versions(folder);
    written = SaveKeepingHistory(versions, path, folder, write);
  } else {
    written = write();
  }
  return written ? kExitOk : Complain(LastSaveError());
}

}  // namespace

int RunDump(int argc, char** argv) {
  if (argc != 1) return Usage("dump", "FILE");
  ConsoleStoreUi ui;
  tvrlist list;
  if (std::optional<int> failed = Load(argv[0], list)) return *failed;
  // Only whether a non-blank password is set is printed, never the password itself; a missing
  // header count prints as null.
  Json header{{"password", !TrimBlanks(list.HeadPassword).empty()},
              {"text", list.HeadText},
              {"progress", list.HeadCount ? Json(*list.HeadCount) : Json(nullptr)}};
  PrintJson(Json{{"header", std::move(header)}, {"list", ListToJson(&list)}});
  return kExitOk;
}

int RunWrite(int argc, char** argv) {
  const bool force = TakeForce(argc, argv);
  if (argc != 2) return Usage("write", "[--force] JSON OUT");
  // All checks on OUT come before the input is read, so a refused write reads nothing.
  if (!LibraryNameAllowed(argv[1])) return kExitFailed;
  if (!MayWriteInto(argv[1], force)) return kExitHeld;
  std::optional<std::string> text = ReadInput(argv[0]);
  if (!text) return Complain(std::string(argv[0]) + ": cannot read");
  try {
    WriteInput in = ParseWriteInput(Json::parse(*text));
    return Save(*in.list, argv[1], in.headerCount);
  } catch (const Json::parse_error& e) {
    return Complain(std::string(argv[0]) + ": malformed JSON: " + e.what());
  } catch (const JsonInputError& e) {
    return Complain(std::string(argv[0]) + ": " + e.what());
  }
}

int RunStat(int argc, char** argv) {
  if (argc != 1) return Usage("stat", "FILE");
  ConsoleStoreUi ui;
  tvrlist list;
  if (std::optional<int> failed = Load(argv[0], list)) return *failed;
  Counts c;
  CountNodes(&list, 1, c);
  // The counter is the ID of the list's attribute record when that record is a TAttOb, else null.
  auto* att = dynamic_cast<const TAttOb*>(list.AttOb.get());
  PrintJson(Json{{"nodes", c.nodes},
                 {"folders", c.folders},
                 {"documents", c.documents},
                 {"depth", c.depth},
                 {"counter", att ? Json(att->ID) : Json(nullptr)}});
  return kExitOk;
}

int RunCopy(int argc, char** argv) {
  const bool force = TakeForce(argc, argv);
  if (argc != 2) return Usage("copy", "[--force] IN OUT");
  if (!LibraryNameAllowed(argv[1])) return kExitFailed;
  if (!MayWriteInto(argv[1], force)) return kExitHeld;
  ConsoleStoreUi ui;
  tvrlist list;
  if (std::optional<int> failed = Load(argv[0], list)) return *failed;
  // The copy is saved with kDefaultProgressMax as its header count, not the count read from IN.
  return Save(list, argv[1], kDefaultProgressMax);
}
