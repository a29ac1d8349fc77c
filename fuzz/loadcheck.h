// What a load promises for any bytes at all: it returns or raises StoreError, never
// crashes or runs away, and a list it produced writes back to a stream that reads
// back to the same list. Shared by the fuzzer and the corpus replay test.
#pragma once

#include <string>
#include <string_view>

// Loads the bytes as a store file and checks the promises; empty when they hold,
// else what broke.
std::string CheckStoreBytes(std::string_view bytes);
