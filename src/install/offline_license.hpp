#pragma once
// The app's offline licence file, which provisioning for every user needs: downloaded from
// the vendor CDN beside the packages, checked to be a licence document and stored unchanged.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/cmd_error.hpp"

namespace qn::install {

// The largest document accepted (1 MiB); one byte more is read to tell a larger one.
inline constexpr std::uint64_t k_license_size_limit = 1'048'576;

// NETWORK_ERROR for a failed request or an HTTP error status, BAD_LICENSE for a document that
// is too large or no licence, IO_ERROR when the destination's folder or the file cannot be
// written. The file is replaced through a temporary file beside it that is renamed over it,
// so a failed fetch leaves the destination as it was and a link planted there is replaced,
// never written through.
Result<void> fetch_offline_license(const std::filesystem::path& destination);

// IO_ERROR "Unable to create directory" with the system's text of the failure.
CmdError dir_create_error(std::string system_error_text);
// IO_ERROR "Failed to write file" with the system's text of the failure.
CmdError file_write_error(std::string system_error_text);

}  // namespace qn::install
