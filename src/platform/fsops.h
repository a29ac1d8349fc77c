// File and folder operations standing in for the platform's file functions.
// Paths are UTF-8 strings; folders are joined with JoinPath. Each operation that
// answers whether it succeeded must be looked at; a failed one leaves its path and
// reason in LastFileError.
#pragma once

#include <string>
#include <vector>

// The folder of the running executable, with a trailing "/" (from /proc/self/exe).
std::string ExecutableDir();

// a + "/" + b with exactly one separator.
std::string JoinPath(const std::string& a, const std::string& b);
// The last component of a path: what follows its last "/", the whole path without one.
std::string FileNamePart(const std::string& path);

bool FileExists(const std::string& path);  // a regular file (or link to one)
bool FolderExists(const std::string& path);
// "PATH: reason" of the last file operation of this thread that failed, the reason
// as the system tells it ("FROM → TO: reason" for a copy or a rename).
const std::string& LastFileError();

// Copies a regular file, replacing the target. False on any failure.
[[nodiscard]] bool CopyFileReplace(const std::string& from, const std::string& to);
[[nodiscard]] bool RenamePath(const std::string& from, const std::string& to);
[[nodiscard]] bool DeleteFilePath(const std::string& path);
// With missing parents; true when it exists afterwards.
[[nodiscard]] bool CreateFolder(const std::string& path);

// Writes bytes to path atomically: temporary file in the same folder, flushed,
// renamed over the old one, the folder flushed after. A path that is a symbolic link
// is written through: the temporary file goes beside the file the link names and
// replaces that file, and the link stays. The file keeps the old file's
// permission bits (and owner, where allowed); a new file gets newFileMode. On failure
// the old file is untouched, no temporary file stays, and error says why. Stale
// temporary files of ended processes in that folder are removed first.
[[nodiscard]] bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr,
                                   unsigned newFileMode = 0644);
// Readable by the owner alone: files that hold a library, the catalogue or the settings.
constexpr unsigned kPrivateFileMode = 0600;
// Whether this process may replace the file the way WriteFileAtomic does: write it
// (or make it), and make and rename files in its folder (a link's: the folder of the
// file it names).
bool MayReplaceFile(const std::string& path);

// A temporary file name of this process, ".pellico-PID-N.tmp": short, so that it fits
// in any folder whatever the name of the file it stands in for.
std::string TempFileName();
// Whether the name is prefix + PID + "-" + more, with PID a process that no longer runs.
bool NamedByEndedProcess(const std::string& name, const std::string& prefix);
// Removes the temporary files (as TempFileName names them) in the folder that belong
// to processes no longer running; nothing else is touched.
void RemoveStaleTempFiles(const std::string& folder);
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& bytes);
// ReadWholeFile for a file that should be small: one larger than maxBytes is not read
// (no more than maxBytes + 1 of its bytes are), and bytes are left empty.
enum class SmallFileRead { Read, Unreadable, TooLarge };
[[nodiscard]] SmallFileRead ReadSmallFile(const std::string& path, size_t maxBytes, std::string& bytes);
// The names of the entries of a folder, in no order; none when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

// Removes the folder and everything in it; never follows a symbolic link out of the
// tree (a link is removed as an entry). True when the folder no longer exists.
[[nodiscard]] bool DeleteFolderTree(const std::string& path);
// Copies the source tree into target (created with parents); same-named files replaced,
// others kept; links are not followed (a link standing for the source is no folder).
// A file or folder that cannot be copied does not stop the rest; the answer is false
// then, LastFileError naming the first of them. False as well when the source cannot
// be read (target not created then) or the target cannot be made.
[[nodiscard]] bool CopyFolderTree(const std::string& source, const std::string& target);

// True when name is usable as one file-name component on this system: not empty,
// not "." or "..", no "/" or NUL, at most 255 bytes.
bool IsSafeFileName(const std::string& name);
constexpr size_t kMaxFileNameBytes = 255;
