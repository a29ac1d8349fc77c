// The fuzzer's seed corpus and the crashers it found, replayed as an ordinary test.
#include <gtest/gtest.h>

#include "corpusreplay.h"
#include "loadcheck.h"

TEST(FuzzCorpusTest, EveryInputKeepsTheLoadPromises) { ExpectCorpusKeepsPromises(FUZZ_CORPUS_DIR, CheckStoreBytes); }
