// Content-defined chunks for the version store (versionstore.h). A file is cut where
// a rolling hash of its last 64 bytes meets a pattern, so the cuts depend on the
// content around them and not on their offsets: an edit moves only the cuts near it,
// and every chunk after it is the same as before, found again by its hash. This is
// FastCDC's gear hash with normalised sizes: below kNormalChunk a cut is rare, above
// it common, so that most chunks lie near the average (about 13 KiB): small enough
// that an edit stores little, large enough that a restore opens few files.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

constexpr size_t kMinChunk = 4 * 1024;
constexpr size_t kNormalChunk = 12 * 1024;
constexpr size_t kMaxChunk = 64 * 1024;

// Where each chunk of bytes ends, in order; the last end is bytes.size(). Every chunk
// but the last holds kMinChunk to kMaxChunk bytes. None for no bytes.
std::vector<size_t> ChunkEnds(std::string_view bytes);
