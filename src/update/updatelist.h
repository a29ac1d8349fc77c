// The update list "Update.txt": section [Set] names the files to delete
// ("DeleteFileList") and to fetch ("UpdateFileList"), comma-separated; section
// [Hash] holds each fetched file's SHA-256 (NAME=lower-case hex), section [Run]
// whether it is a program (NAME=1) or not (NAME=0), and [SoftAtt] Ver= the release's
// version, as in "Ver.txt". The list is signed: "Update.txt.sig" beside it on the
// server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IniFile;

inline const char* const kVersionFile = "Ver.txt";
inline const char* const kUpdateListFile = "Update.txt";
inline const char* const kUpdateSignatureFile = "Update.txt.sig";
// The version file, the list and its signature are small: a download of one of them
// stops and fails past this size, so that a huge file never reaches a reader.
constexpr uint64_t kListFileMaxBytes = 256 * 1024;

// Fills List with the parts of Text between Separators, empty parts kept. Does
// nothing at all when List is missing or Text or Separator is empty.
void SplitList(const std::string& Text, const std::string& Separator, std::vector<std::string>* List);

// True when name is a relative path of plain parts below the folder: not empty, no
// leading "/" or "\", no drive ("C:"), and no part that is empty, "." or ".."
// ("/" and "\" both separate parts).
bool IsNameInsideFolder(const std::string& name);
// The name as a path below a folder: "\" separators become "/".
std::string LocalName(const std::string& name);

// One key of the initialisation file folder + FileName: its value, or "" when the
// section or key is missing. When the file does not exist, the error dialog
// "读配置文件" + folder + FileName + "不存在" is shown and "" returned.
std::string ReadIniValue(const std::string& folder, const std::string& FileName, const std::string& Section,
                         const std::string& Key);

// Empties both lists and fills them from the [Set] section of list.
void FillUpdateLists(const IniFile& list, std::vector<std::string>& DeleteList, std::vector<std::string>& UpdateList);
// Empties both lists and fills them from folder + "Update.txt", read once. A missing
// file shows ReadIniValue's error dialog and leaves both lists empty.
void ReadUpdateList(const std::string& folder, std::vector<std::string>& DeleteList,
                    std::vector<std::string>& UpdateList);
