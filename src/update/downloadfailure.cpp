/*
 * Turns the kind of downFile's last failure into a sentence, then appends the downloader's own
 * error text on a new line.
 */
#include "update/downloadfailure.h"

#include "update/downfile.h"

std::string DownloadFailureText(const TDownFile& downFile, const std::string& what) {
  std::string sentence;
  switch (downFile.LastFailure()) {
    case TDownFailure::Unreachable:
      sentence = "无法连接升级服务器。";
      break;
    case TDownFailure::NoAnswer:
      sentence = "升级服务器长时间没有应答，下载已停止。";
      break;
    default:
      sentence = "无法下载" + what + "。";
      break;
  }
  return sentence + "\n" + downFile.LastError();
}
