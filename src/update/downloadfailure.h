// What the update check and the updater tell about a download that failed.
#pragma once

#include <string>

class TDownFile;

// The failure of downFile's last download in a sentence (what names the file, e.g.
// "版本文件 Ver.txt"), then the downloader's own reason on a line of its own:
// "无法连接升级服务器。\nCould not connect to server".
std::string DownloadFailureText(const TDownFile& downFile, const std::string& what);
