#pragma once
// What the companion files of a cached package say, and the operations every other part of
// the engine (and the installation clean-up) uses on them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/cmd_error.hpp"

namespace qn::download {

struct CacheFileFacts {
  bool present = false;
  std::uint64_t size = 0;
};

struct CompletePackage {
  bool complete = false;
  std::uint64_t size = 0;
};

// IO_ERROR "Failed to save download" with the system's text of the failure.
CmdError make_save_error(const std::error_code& failure);

// BAD_PATH "Only regular cache files may be used".
CmdError bad_cache_path_error();

// The entry's own attributes: missing is (false, 0); a folder, link, pipe, socket or device is
// BAD_PATH; another failure to read them is IO_ERROR.
Result<CacheFileFacts> check_cache_file(const std::filesystem::path& path);

// A package of non-zero size without a `part` companion; the package, `etag`, `sha256` and
// `part` are checked in this order and the first error is returned.
Result<CompletePackage> find_complete_package(const std::filesystem::path& package);

// The bytes of the package kept for resuming; never fails (anything unreadable counts 0).
std::uint64_t count_partial_bytes(const std::filesystem::path& package);

// Deletes `part`, `part.etag` and `segments.json`, ignoring every failure.
void reset_partial_files(const std::filesystem::path& package);

// A companion's whole content as UTF-8 text, trimmed; none when missing, unreadable, not a
// regular file, not UTF-8 or empty.
std::optional<std::string> read_sidecar(const std::filesystem::path& path);

// `part.etag`, or, only while the package file itself does not exist, `etag`.
std::optional<std::string> read_validator(const std::filesystem::path& package);

// Replaces a companion's content (a temporary file beside it, flushed and renamed over it).
std::expected<void, std::error_code> write_companion(const std::filesystem::path& path, std::string_view content);

// Deletes a file; a file that is already gone counts as deleted.
std::expected<void, std::error_code> remove_if_present(const std::filesystem::path& path);

}  // namespace qn::download
