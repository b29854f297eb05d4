#pragma once
// The small normalisers and package tests shared by the whole package-source subsystem.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sources/store_records.hpp"

namespace qn::sources {

using PackageVersion = std::array<std::uint16_t, 4>;

// "x64" / "x86_64" give "x64", "arm64" / "aarch64" give "arm64" (blanks and ASCII case ignored).
std::optional<std::string> normalize_arch(std::string_view text);

// 64 lower-case hexadecimal digits, from hexadecimal or from Base64 (standard or URL-safe).
std::optional<std::string> normalize_sha256(std::string_view text);

// 1 to 80 of ASCII letters, digits, "-", "." and "_", without ".." and not a lone ".".
bool is_valid_content_id(std::string_view text);

// Exactly four dot-separated decimal parts, each at most 65535.
std::optional<PackageVersion> parse_package_version(std::string_view text);

bool has_target_arch(const std::vector<std::string>& architectures, std::string_view normalized_arch);
bool has_supported_platform(const std::vector<PlatformDep>& dependencies);
bool is_sha256_algorithm(std::string_view text);

}  // namespace qn::sources
