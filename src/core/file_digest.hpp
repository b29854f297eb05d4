#pragma once
// The SHA-256 digest of a file.
#include <filesystem>
#include <string>

#include "core/cmd_error.hpp"

namespace qn {

// 64 lower-case hexadecimal digits, read as a stream in 64 KiB blocks so that a package of
// any size is digested in constant memory; the next blocks are read while one is hashed
// (blocks_read_ahead.hpp). A file that cannot be opened or read gives file_error.
Result<std::string> hash_file_sha256(const std::filesystem::path& path);

}  // namespace qn
