/*
 * Decides from text alone whether a release may be used, without network or file access. One half
 * checks a version's form, the other walks the checksum list line by line and gives up at the
 * first line that breaks the rules.
 */
#include "upkeep/release_checksum.hpp"

#include <vector>

#include "core/text_util.hpp"
#include "platform/ascii_case.hpp"

namespace qn::upkeep {
namespace {

constexpr std::size_t k_digest_digits = 64;

bool is_version_part(std::string_view part) {
  // Five digits at most keep stoul from overflowing; 65535 passes, 65536 fails the range test
  // below, and 007 fails on its leading zero.
  if (part.empty() || part.size() > 5) return false;
  for (const char c : part) {
    if (c < '0' || c > '9') return false;
  }
  if (part.size() > 1 && part.front() == '0') return false;
  return std::stoul(std::string(part)) <= 65535;
}

// Lines end at line feeds, a carriage return before one is dropped, and a final line feed
// starts no further line.
std::vector<std::string_view> list_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (feed == std::string_view::npos) break;
    text.remove_prefix(feed + 1);
  }
  return lines;
}

}  // namespace

bool is_valid_version(std::string_view text) {
  int parts = 0;
  while (true) {
    const size_t dot = text.find('.');
    // An empty part fails here, so 1.2. and 1..3 are refused.
    if (!is_version_part(text.substr(0, dot))) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts == 3;
}

std::optional<std::string> find_release_checksum(std::string_view list) {
  if (list.size() > k_checksum_list_limit) return std::nullopt;
  std::optional<std::string> found;
  for (const std::string_view line : list_lines(list)) {
    // The first double space must sit right after 64 characters; an empty line has none and
    // refuses the list.
    if (line.find("  ") != k_digest_digits) return std::nullopt;
    const std::string_view digest = line.substr(0, k_digest_digits);
    if (!is_hex_text(digest)) return std::nullopt;
    const std::string_view name = line.substr(k_digest_digits + 2);
    if (!platform::equals_ascii_ci(trim_ws(name), k_release_program_name)) continue;
    // A name differing only in case or outer spaces refuses the list instead of being skipped, as
    // does a second match.
    if (name != k_release_program_name || found) return std::nullopt;
    found = platform::ascii_lower(digest);
  }
  return found;
}

}  // namespace qn::upkeep
