#pragma once
// The rules a release must pass before its executable is even downloaded: the target version's
// form, and the program's digest in the release's checksum list.
#include <optional>
#include <string>
#include <string_view>

namespace qn::upkeep {

inline constexpr std::string_view k_release_program_name = "quillon-installer.exe";
inline constexpr std::size_t k_checksum_list_limit = 8192;

// Three dot-separated decimal parts, each 0 to 65535 without leading zeros.
bool is_valid_version(std::string_view text);

// The program's digest in lower case, when the list is at most 8192 bytes, every line is
// "<64 hex>  <name>", and exactly one line names the program, exactly as written. One
// malformed line anywhere makes the whole list unusable.
std::optional<std::string> find_release_checksum(std::string_view list);

}  // namespace qn::upkeep
