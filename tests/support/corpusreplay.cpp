/*
 * Replays each regular file of a fuzzer's corpus folder through its check, failing on any
 * non-empty answer and when no file was found.
 */
#include "corpusreplay.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testfiles.h"

void ExpectCorpusKeepsPromises(const std::string& folder, const std::function<std::string(std::string_view)>& check) {
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(check(ReadFile(entry.path().string())), "") << entry.path();
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << "no corpus in " << folder;
}
