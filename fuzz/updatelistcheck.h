// What reading an update list promises for any bytes at all: it never crashes or
// runs away, no name it accepts as a file of the release can leave the
// application folder, and no version is newer than itself. Shared by the fuzzer and the corpus replay test.
#pragma once

#include <string>
#include <string_view>

// Reads the bytes as Update.txt the way the updater does and checks the promises;
// empty when they hold, else what broke.
std::string CheckUpdateListBytes(std::string_view bytes);
