#include "core/versions.hpp"

#include <algorithm>
#include <charconv>

#include "core/text_util.hpp"

namespace qn {
namespace {

std::optional<std::uint64_t> parse_part(std::string_view part) {
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;  // too large
  return value;
}

}  // namespace

std::optional<DottedVersion> parse_dotted_version(std::string_view text) {
  std::string_view rest = trim_ws(text);
  while (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  DottedVersion version;
  for (;;) {
    const std::size_t dot = rest.find('.');
    auto part = parse_part(rest.substr(0, dot));
    if (!part) return std::nullopt;
    version.push_back(*part);
    if (dot == std::string_view::npos) return version;
    rest.remove_prefix(dot + 1);
  }
}

std::optional<std::strong_ordering> compare_versions(std::string_view a, std::string_view b) {
  auto left = parse_dotted_version(a);
  auto right = parse_dotted_version(b);
  if (!left || !right) return std::nullopt;
  const std::size_t length = std::max(left->size(), right->size());
  left->resize(length, 0);
  right->resize(length, 0);
  for (std::size_t i = 0; i < length; ++i) {
    if ((*left)[i] != (*right)[i]) return (*left)[i] <=> (*right)[i];
  }
  return std::strong_ordering::equal;
}

}  // namespace qn
