// What taking the text out of document XML promises for any bytes at all: it never
// crashes, runs in time about linear in its input, and gives no more text than it
// was given. Shared by the fuzzer and the corpus replay test.
#pragma once

#include <string>
#include <string_view>

// Runs the bytes through TextOfMarkup and checks the promises; empty when they
// hold, else what broke.
std::string CheckMarkupBytes(std::string_view bytes);
