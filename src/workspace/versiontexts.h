// How the history windows show a version's time and size.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

// Local time of seconds since the epoch, "2026-01-02 09:30:00".
std::string LocalTimeText(int64_t time);

// "532 B", "12.3 KB", "4.0 MB".
QString SizeText(int64_t bytes);
