// The document XML fuzzer's corpus, replayed as an ordinary test.
#include <gtest/gtest.h>

#include "corpusreplay.h"
#include "markupcheck.h"

TEST(MarkupCorpusTest, EveryInputKeepsTheTextPromises) { ExpectCorpusKeepsPromises(FUZZ_CORPUS_DIR, CheckMarkupBytes); }
