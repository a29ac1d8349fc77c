// The update list fuzzer's corpus, replayed as an ordinary test.
#include <gtest/gtest.h>

#include "corpusreplay.h"
#include "updatelistcheck.h"

TEST(UpdateListCorpusTest, EveryInputKeepsTheListPromises) {
  ExpectCorpusKeepsPromises(FUZZ_CORPUS_DIR, CheckUpdateListBytes);
}
