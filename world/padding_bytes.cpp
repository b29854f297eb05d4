/*
 * Computes padding from 8-byte words, each mixed from the seed and the word's index.
 */
#include "padding_bytes.hpp"

namespace qn::world {
namespace {

std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

void fill_padding(std::uint64_t seed, std::uint64_t position, unsigned char* out, std::size_t length) {
  std::size_t i = 0;
  while (i < length) {
    const std::uint64_t at = position + i;
    const std::uint64_t word = mix(seed ^ (at / 8));
    // A range may start inside a word: position 13 begins at byte 5 of word 1, and the next pass
    // takes word 2 from byte 0. Shifting makes the result independent of the host's byte order.
    for (unsigned shift = static_cast<unsigned>(at % 8); shift < 8 && i < length; ++shift, ++i) {
      out[i] = static_cast<unsigned char>(word >> (8 * shift));
    }
  }
}

std::uint64_t padding_seed(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace qn::world
