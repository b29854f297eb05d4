#pragma once
// Reading a file from start to end with the next blocks already being read while the caller
// works on the one before: the copy out of the operating system's cache is then off the
// caller's path (hashing a package, for one, takes about as long again without it).
#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <system_error>

#include "platform/file.hpp"

namespace qn {

// Hands the file's bytes to `consume` in order, block by block, on the calling thread, while a
// reader thread of its own reads ahead. Ends at the end of the file, when `consume` returns
// false, or at a read error, which is returned. Without a thread it reads in the caller's.
std::expected<void, std::error_code> read_blocks_ahead(platform::File& file,
                                                       const std::function<bool(std::span<const std::byte>)>& consume);

}  // namespace qn
