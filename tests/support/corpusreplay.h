// A fuzzer's corpus (its seeds and the crashers it found) replayed as an ordinary
// test through the fuzzer's own check.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Runs check on every file of folder: each must keep the promises (check gives
// ""), and the folder must hold at least one input.
void ExpectCorpusKeepsPromises(const std::string& folder, const std::function<std::string(std::string_view)>& check);
