#include "update/releaseinstall.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>

#include "platform/fsops.h"
#include "platform/inifile.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "update/releasekey.h"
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
      if (NamedByEndedProcess(it->path().filename().string(), kStagingPrefix)) DeleteFolderTree(it->path().string());
    std::string pattern = JoinPath(appDir, kStagingPrefix + std::to_string(::getpid()) + "-XXXXXX");
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~StagingFolder() {
    if (!path_.empty()) DeleteFolderTree(path_);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  std::string Folder() const { return path_ + "/"; }
  std::string Path(const std::string& name) const { return JoinPath(path_, name); }
  // Where a release file waits until it is moved into place.
  std::string FilePath(const std::string& name) const { return JoinPath(JoinPath(path_, "files"), LocalName(name)); }

 private:
  std::string path_;
};

bool CreateParentFolder(const std::string& path) {
  return CreateFolder(std::filesystem::path(path).parent_path().string());
}

// The list's bytes when they carry a valid signature by the release key; otherwise
// nothing, with failure saying why.
std::optional<std::string> VerifiedList(const std::string& appDir, TDownFile& downFile, const StagingFolder& staging,
                                        std::string& failure) {
  const std::string sigPath = staging.Path(kUpdateSignatureFile);
  if (!downFile.DownLoad(ServerFileAddress(appDir, kUpdateSignatureFile), sigPath)) {
    failure = std::string("无法下载升级列表的签名文件 ") + kUpdateSignatureFile + "（" + downFile.LastError() + "）。";
    return std::nullopt;
  }
  std::string list, signature;
  if (!ReadWholeFile(JoinPath(appDir, kUpdateListFile), list)) {
    failure = std::string("升级列表文件 ") + kUpdateListFile + " 不存在。";
    return std::nullopt;
  }
  const std::optional<std::string> key = ReleasePublicKey(appDir);
  if (!key) {
    failure = "Pirel.ini 中 [Update] PublicKey 不是有效的公钥。";
    return std::nullopt;
  }
  if (!ReadWholeFile(sigPath, signature) || !VerifySignature(*key, list, signature)) {
    failure = std::string("升级列表 ") + kUpdateListFile + " 的签名不正确，升级列表可能已被篡改。";
    return std::nullopt;
  }
  return list;
}

// Fetches one listed file into the staging folder and checks its hash. An empty
// text means it is ready; otherwise the text says what failed.
std::string StageFile(const std::string& appDir, TDownFile& downFile, const StagingFolder& staging, const IniFile& list,
                      const std::string& name) {
  const std::string expected = list.GetString("Hash", name, "");
  if (expected.empty()) return "升级列表中没有文件“" + name + "”的校验值。";
  const std::string target = staging.FilePath(name);
  if (!CreateParentFolder(target)) return "无法为文件“" + name + "”建立临时文件夹。";
  if (!downFile.DownLoad(ServerFileAddress(appDir, name), target))
    return "无法下载文件“" + name + "”（" + downFile.LastError() + "）。";
  const std::optional<std::string> actual = Sha256HexOfFile(target);
  if (!actual || AsciiUpper(*actual) != AsciiUpper(TrimBlanks(expected)))
    return "文件“" + name + "”的校验值不符，文件可能已被篡改。";
  return "";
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
  if (!bytes) {
    message = failure + kNothingChanged;
    return outcome;
  }

  // From here on only the verified bytes count, kept where nobody else writes.
  IniFile list;
  if (!WriteFileAtomic(staging.Path(kUpdateListFile), *bytes) || !list.Load(staging.Path(kUpdateListFile))) {
    message = std::string("无法读取升级列表 ") + kUpdateListFile + "。" + kNothingChanged;
    return outcome;
  }
  ReadUpdateList(staging.Folder(), DeleteList, UpdateList);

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

  for (const std::string& name : DeleteList) {
    const std::string path = JoinPath(appDir, LocalName(name));
    if (IsNameInsideFolder(name) && FileExists(path)) DeleteFilePath(path);
  }
  std::set<std::string> placed;
  for (const std::string& name : UpdateList) {
    if (!IsNameInsideFolder(name) || !placed.insert(LocalName(name)).second) continue;
    const std::string target = JoinPath(appDir, LocalName(name));
    std::string error = "无法建立所在的文件夹";
    if (!CreateParentFolder(target) || !MoveIntoPlace(staging.FilePath(name), target, &error)) {
      message = "文件“" + name + "”无法放到位（" + error + "）。\n已更新 " + std::to_string(outcome.installed) +
                " 个文件，升级没有完成。";
      return outcome;
    }
    ++outcome.installed;
  }
  outcome.complete = true;
  message = "恭喜你! 升级完成! 共更新 " + std::to_string(outcome.installed) + " 个文件! :)";
  return outcome;
}

}  // namespace

InstallOutcome InstallRelease(const std::string& appDir, TDownFile& downFile, std::vector<std::string>& DeleteList,
                              std::vector<std::string>& UpdateList,
                              const std::function<void(size_t started, size_t total)>& progress) {
  std::string message;
  const InstallOutcome outcome = Install(appDir, downFile, DeleteList, UpdateList, progress, message);
  ShowMessage(message, kTitleUpdater, outcome.complete ? MsgIcon::None : MsgIcon::Error);
  return outcome;
}
