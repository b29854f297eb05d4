#pragma once
// Deterministic bytes that do not compress, for package padding: byte `position` of stream
// `seed` is always the same, so a package can be hashed and then written without keeping its
// padding in memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qn::world {

void fill_padding(std::uint64_t seed, std::uint64_t position, unsigned char* out, std::size_t length);
std::uint64_t padding_seed(std::string_view text);

}  // namespace qn::world
