#pragma once
// The oldest Windows build that can install the package.
#include <cstdint>
#include <string_view>

#include "core/cmd_error.hpp"

namespace qn::install {

// Windows 10 version 2004.
inline constexpr std::uint32_t k_lowest_supported_build = 19041;
inline constexpr std::string_view k_windows_version_key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// UNSUPPORTED_OS_BUILD for builds 1 to 19040. A build that cannot be read never blocks.
Result<void> require_supported_build();

}  // namespace qn::install
