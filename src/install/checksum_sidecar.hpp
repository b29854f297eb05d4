#pragma once
// The SHA-256 companion of a package: the package path with its extension replaced by
// `sha256`, holding the digest the Store published for it (written by the download engine).
#include <filesystem>

#include "core/cmd_error.hpp"

namespace qn::install {

std::filesystem::path checksum_sidecar_path(const std::filesystem::path& package);

// Nothing to check when the companion does not exist (no digest is computed then). Otherwise
// its first word must be a 64-digit hexadecimal digest equal, ignoring case, to the package's
// own: IO_ERROR when it cannot be read, BAD_PATH when something other than a regular file or
// folder stands there, HASH_MISMATCH for a malformed record or a different digest.
Result<void> check_checksum_sidecar(const std::filesystem::path& package);

}  // namespace qn::install
