#pragma once
// The offline bundle: a folder beside the package cache that carries a verified copy of one
// architecture's cached package, its offline licence, a checksum list and a short read-me to
// another computer. It is assembled in a staging folder and gets its final name only when it
// is complete, so a bundle folder is never partial.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::upkeep {

inline constexpr std::string_view k_staging_prefix = ".offline-";
inline constexpr std::string_view k_bundle_prefix = "Quillon-offline-";
inline constexpr std::string_view k_bundle_license_name = "Quillon-License.xml";
inline constexpr std::string_view k_bundle_sums_name = "SHA256SUMS.txt";
inline constexpr std::string_view k_bundle_readme_name = "README.txt";

// Builds the bundle from the cached package of `arch` (a text parse_arch accepts). The
// callers keep downloads away from the package meanwhile. The result is {"path": the bundle
// folder, "verified": the copy's identity record}; on any failure nothing is left behind and
// the cache is unchanged.
Result<nlohmann::json> export_offline_bundle(App& app, std::string_view arch);

// The staging folder's name without its leading ".offline-" (every repetition of it).
std::string offline_suffix(std::string_view staging_name);

// Whole seconds since 1970-01-01 UTC; 0 for any earlier time.
std::uint64_t unix_seconds(std::chrono::system_clock::time_point when);
std::uint64_t unix_now();

// "Quillon-offline-<arch>-<seconds>-<suffix>".
std::string bundle_folder_name(std::string_view arch, std::uint64_t seconds, std::string_view suffix);

// Two lines "<64 hex>  <name>\n": the package, then the licence.
std::string format_checksum_list(std::string_view package_digest, std::string_view package_name,
                                 std::string_view license_digest);

// Three lines, each ended by CR LF: the title with version and architecture, then the
// instructions in Chinese and in English.
std::string format_bundle_readme(std::string_view version, std::string_view arch, std::string_view package_name);

}  // namespace qn::upkeep
