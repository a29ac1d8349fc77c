#include "library/chunker.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// One random number a byte value (splitmix64 from a fixed seed). Never change it:
// the cuts would move, and a file captured again would share no chunk with its past.
constexpr std::array<uint64_t, 256> MakeGear() {
  std::array<uint64_t, 256> gear{};
  uint64_t state = 0x9c0a5e11f0c0ffeeULL;
  for (uint64_t& g : gear) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    g = z ^ (z >> 31);
  }
  return gear;
}
constexpr std::array<uint64_t, 256> kGear = MakeGear();

// The hash's top bits, which depend on all of its last 64 bytes (the low ones only
// on the last few). A cut where the masked bits are all zero comes once in 2^bits bytes.
constexpr uint64_t TopBits(int bits) { return ~uint64_t{0} << (64 - bits); }
constexpr uint64_t kRareCut = TopBits(15);    // before kNormalChunk
constexpr uint64_t kCommonCut = TopBits(11);  // after it

// The length of the chunk at the start of rest.
size_t NextChunk(std::string_view rest) {
  const size_t end = std::min(rest.size(), kMaxChunk);
  if (end <= kMinChunk) return end;
  const size_t normal = std::min(end, kNormalChunk);
  uint64_t hash = 0;
  size_t i = kMinChunk;
  for (; i < normal; ++i) {
    hash = (hash << 1) + kGear[static_cast<unsigned char>(rest[i])];
    if ((hash & kRareCut) == 0) return i + 1;
  }
  for (; i < end; ++i) {
    hash = (hash << 1) + kGear[static_cast<unsigned char>(rest[i])];
    if ((hash & kCommonCut) == 0) return i + 1;
  }
  return end;
}

}  // namespace

std::vector<size_t> ChunkEnds(std::string_view bytes) {
  std::vector<size_t> ends;
  for (size_t at = 0; at < bytes.size();) {
    at += NextChunk(bytes.substr(at));
    ends.push_back(at);
  }
  return ends;
}
