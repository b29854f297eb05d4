#pragma once
// Whole-file reads and atomic writes for the world's own files, and file digests.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace qn::world {

// Reads at most `cap` bytes; a longer file is an error.
std::expected<std::string, std::string> read_file_capped(const std::filesystem::path& path, std::uint64_t cap);

// A temporary file in the same folder, flushed and renamed over the target.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path, std::string_view content);

// Lower-case hexadecimal SHA-256 of a file's bytes.
std::expected<std::string, std::string> sha256_file(const std::filesystem::path& path);

// Lower-case hexadecimal SHA-256 of bytes.
std::string sha256_hex(std::string_view bytes);
// The bytes that hexadecimal digits stand for, in Base64 (how the Store writes digests).
std::string hex_to_base64(std::string_view hex);

}  // namespace qn::world
