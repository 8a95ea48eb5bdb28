#include "vlog_semantic/text_hash.h"

#include <cstring>

namespace vlog_semantic::workspace {

namespace {

constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kMul2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t load(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v * kMul2;
  h = (h << 31) | (h >> 33);
  return h * kMul;
}

std::uint64_t finish(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

}  // namespace

// Four independent lanes over 32-byte blocks keep the multipliers busy:
// about 18 GB/s on a 40 MB text in cache; every rebuild hashes every text and
// that is most of a one-file rebuild (bench_index, BM_RebuildOneFile).
std::uint64_t hash_text(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  std::uint64_t lane[4] = {n, n ^ kMul, n ^ kMul2, ~n};
  for (; n >= 32; p += 32, n -= 32) {
    for (int i = 0; i < 4; ++i) lane[i] = mix(lane[i], load(p + 8 * i));
  }
  std::uint64_t h = mix(mix(mix(lane[0], lane[1]), lane[2]), lane[3]);
  for (; n >= 8; p += 8, n -= 8) h = mix(h, load(p));
  std::uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  return finish(mix(h, tail ^ (std::uint64_t{n} << 56)));
}

}  // namespace vlog_semantic::workspace
