#include "update/releaseinstall.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>

#include "platform/fsops.h"
#include "platform/inifile.h"
#include "platform/prompts.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "update/downloadfailure.h"
#include "update/installtransaction.h"
#include "update/releasekey.h"
#include "update/releaseversion.h"
#include "update/updatelist.h"
#include "update/updateserver.h"

namespace {

const char* const kNothingChanged = "\n升级没有进行，原有文件都没有改动。";

constexpr const char* kStagingPrefix = ".Update-staging-";

// A fresh folder inside the application folder (so that renames out of it stay on
// one file system), removed with everything in it at the end. Its name holds the
// updater's process id, so that a later updater knows the staging folder of a killed
// one and removes it with its partial downloads.
class StagingFolder {
 public:
  explicit StagingFolder(const std::string& appDir) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(appDir, ec), end; !ec && it != end; it.increment(ec))
      if (NamedByEndedProcess(it->path().filename().string(), kStagingPrefix))
        (void)DeleteFolderTree(it->path().string());  // best effort: tried again by the next updater
    std::string pattern = JoinPath(appDir, kStagingPrefix + std::to_string(::getpid()) + "-XXXXXX");
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~StagingFolder() {
    // Best effort: a folder left behind is removed by the next updater, its process ended.
    if (!path_.empty()) (void)DeleteFolderTree(path_);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  std::string Path(const std::string& name) const { return JoinPath(path_, name); }
  // Where a release file waits until it is moved into place.
  std::string FilePath(const std::string& name) const { return JoinPath(JoinPath(path_, "files"), LocalName(name)); }

 private:
  std::string path_;
};

bool CreateParentFolder(const std::string& path) {
  return CreateFolder(std::filesystem::path(path).parent_path().string());
}

// Thrown when the user cancels a download: the update ends without a word, and the
// staging folder goes with the unwinding.
struct UpdateCancelled {};

// What to tell about a download ("" when it succeeded); what names the file.
std::string DownloadFailure(bool downloaded, const TDownFile& downFile, const std::string& what) {
  if (downloaded) return "";
  if (downFile.LastFailure() == TDownFailure::Cancelled) throw UpdateCancelled{};
  return DownloadFailureText(downFile, what);
}

// Fetches one of the small files of the release into the staging folder; what names
// it in the failure message.
bool FetchListFile(const std::string& appDir, TDownFile& downFile, const StagingFolder& staging, const char* name,
                   const std::string& what, std::string& failure) {
  failure = DownloadFailure(downFile.DownLoad(ServerFileAddress(appDir, name), staging.Path(name), kListFileMaxBytes),
                            downFile, what + " " + name);
  return failure.empty();
}

// The list's bytes when they carry a valid signature by the release key; otherwise
// nothing, with failure saying why. The list and its signature are fetched together:
// the list Varnel fetched earlier may since have been replaced with its signature.
std::optional<std::string> VerifiedList(const std::string& appDir, TDownFile& downFile, const StagingFolder& staging,
                                        std::string& failure) {
  const std::optional<std::string> key = ReleasePublicKey(appDir);
  if (!key) {
    failure = "Pirel.ini 中 [Update] PublicKey 不是有效的公钥。";
    return std::nullopt;
  }
  if (!FetchListFile(appDir, downFile, staging, kUpdateListFile, "升级列表", failure) ||
      !FetchListFile(appDir, downFile, staging, kUpdateSignatureFile, "升级列表的签名文件", failure))
    return std::nullopt;
  std::string list, signature;
  if (!ReadWholeFile(staging.Path(kUpdateListFile), list) ||
      !ReadWholeFile(staging.Path(kUpdateSignatureFile), signature) || !VerifySignature(*key, list, signature)) {
    failure = std::string("升级列表 ") + kUpdateListFile + " 的签名不正确，升级列表可能已被篡改。";
    return std::nullopt;
  }
  return list;
}

// Empty when the signed list names a version newer than the installed one; otherwise
// what to tell. An old signed list served again must not bring old files back.
std::string VersionRefusal(const std::string& appDir, const std::string& version) {
  if (!ParseVersion(version)) return "升级列表没有注明有效的版本号（[SoftAtt] Ver=）。";
  const std::string installed = InstalledVersion(appDir);
  if (!IsNewerVersion(version, installed))
    return "升级列表的版本 " + version + " 不比已安装的版本 " + installed + " 新，不能再装旧的升级。";
  return "";
}

// Fetches one listed file into the staging folder and checks its hash. An empty
// text means it is ready; otherwise the text says what failed.
std::string StageFile(const std::string& appDir, TDownFile& downFile, const StagingFolder& staging, const IniFile& list,
                      const std::string& name) {
  const std::string expected = list.GetString("Hash", name, "");
  if (expected.empty()) return "升级列表中没有文件“" + name + "”的校验值。";
  const std::string target = staging.FilePath(name);
  if (!CreateParentFolder(target)) return "无法为文件“" + name + "”建立临时文件夹。";
  const std::string failure =
      DownloadFailure(downFile.DownLoad(ServerFileAddress(appDir, name), target), downFile, "文件“" + name + "”");
  if (!failure.empty()) return failure;
  const std::optional<std::string> actual = Sha256HexOfFile(target);
  if (!actual || AsciiUpper(*actual) != AsciiUpper(TrimBlanks(expected)))
    return "文件“" + name + "”的校验值不符，文件可能已被篡改。";
  return "";
}

// Deletes the listed files, moves the staged ones into place and records the version,
// every step inside change. An empty text means all is done; otherwise the text says
// which step failed. installed counts the files moved into place.
std::string ApplyRelease(const std::string& appDir, const StagingFolder& staging, const IniFile& list,
                         const std::string& version, const std::vector<std::string>& DeleteList,
                         const std::vector<std::string>& UpdateList, InstallTransaction& change, int& installed) {
  std::string error;
  for (const std::string& name : DeleteList) {
    const std::string path = JoinPath(appDir, LocalName(name));
    if (!IsNameInsideFolder(name) || !FileExists(path)) continue;
    if (!change.Delete(path, error)) return "文件“" + name + "”无法删除（" + error + "）。";
  }
  std::set<std::string> placed;
  for (const std::string& name : UpdateList) {
    if (!IsNameInsideFolder(name) || !placed.insert(LocalName(name)).second) continue;
    const bool program = TrimBlanks(list.GetString("Run", name, "")) == "1";
    if (!change.Place(staging.FilePath(name), JoinPath(appDir, LocalName(name)), program, error))
      return "文件“" + name + "”无法放到位（" + error + "）。";
    ++installed;
  }
  const std::string settings = staging.Path(kSettingsFile);
  error = "cannot write " + settings;
  if (!WriteSettingsWithInstalledVersion(appDir, version, settings) ||
      !change.Place(settings, JoinPath(appDir, kSettingsFile), false, error))
    return std::string("无法在 ") + kSettingsFile + " 中记下已安装的版本（" + error + "）。";
  return "";
}

// Joins the paths for a message, one a line.
std::string PathLines(const std::vector<std::string>& paths) {
  std::string lines;
  for (const std::string& path : paths) lines += "\n" + path;
  return lines;
}

// The whole update inside the lifetime of its staging folder; the message to tell
// comes back and is shown once the folder is gone.
InstallOutcome Install(const std::string& appDir, TDownFile& downFile, std::vector<std::string>& DeleteList,
                       std::vector<std::string>& UpdateList,
                       const std::function<void(size_t started, size_t total)>& progress, std::string& message) {
  InstallOutcome outcome;
  StagingFolder staging(appDir);
  if (!staging.ok()) {
    message = std::string("无法在程序文件夹中建立临时文件夹。") + kNothingChanged;
    return outcome;
  }
  std::string failure;
  const std::optional<std::string> bytes = VerifiedList(appDir, downFile, staging, failure);
  // From here on only the verified bytes count, parsed as they were checked.
  IniFile list;
  if (bytes && !list.LoadText(*bytes)) failure = std::string("无法读取升级列表 ") + kUpdateListFile + "。";
  const std::string version = TrimBlanks(list.GetString("SoftAtt", "Ver", ""));
  if (failure.empty()) failure = VersionRefusal(appDir, version);
  if (!failure.empty()) {
    message = failure + kNothingChanged;
    return outcome;
  }
  FillUpdateLists(list, DeleteList, UpdateList);

  progress(0, UpdateList.size());
  for (size_t i = 0; i < UpdateList.size(); ++i) {
    progress(i + 1, UpdateList.size());
    if (!IsNameInsideFolder(UpdateList[i])) continue;
    failure = StageFile(appDir, downFile, staging, list, UpdateList[i]);
    if (!failure.empty()) {
      message = failure + kNothingChanged;
      return outcome;
    }
  }

  InstallTransaction change(appDir);
  int installed = 0;
  failure = change.ok() ? ApplyRelease(appDir, staging, list, version, DeleteList, UpdateList, change, installed)
                        : "无法在程序文件夹中建立备份文件夹。";
  if (!failure.empty()) {
    const std::vector<std::string> unrestored = change.RollBack();
    message = failure + (unrestored.empty() ? kNothingChanged
                                            : "\n以下文件没能恢复原状：" + PathLines(unrestored) + "\n原有文件保存在 " +
                                                  change.BackupFolder() + "。");
    return outcome;
  }
  change.Commit();
  outcome.complete = true;
  outcome.installed = installed;
  message = "恭喜你! 升级完成! 共更新 " + std::to_string(installed) + " 个文件! :)";
  return outcome;
}

}  // namespace

InstallOutcome InstallRelease(const std::string& appDir, TDownFile& downFile, std::vector<std::string>& DeleteList,
                              std::vector<std::string>& UpdateList,
                              const std::function<void(size_t started, size_t total)>& progress) {
  std::string message;
  InstallOutcome outcome;
  try {
    outcome = Install(appDir, downFile, DeleteList, UpdateList, progress, message);
  } catch (const UpdateCancelled&) {
    outcome.cancelled = true;
    return outcome;
  }
  ShowMessage(message, kTitleUpdater, outcome.complete ? MsgIcon::None : MsgIcon::Error);
  return outcome;
}
