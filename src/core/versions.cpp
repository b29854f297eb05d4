#include "core/versions.hpp"

#include <algorithm>
#include <charconv>

#include "core/text_util.hpp"

namespace qn {
namespace {

std::optional<std::uint64_t> parse_part(std::string_view part) {
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  for (char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::vector<std::uint64_t>> parse_dotted_version(std::string_view text) {
  text = trim_ws(text);
  while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::vector<std::uint64_t> parts;
  while (true) {
    const auto dot = text.find('.');
    auto part = parse_part(text.substr(0, dot));
    if (!part) return std::nullopt;
    parts.push_back(*part);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

std::optional<std::strong_ordering> compare_versions(std::string_view a, std::string_view b) {
  auto left = parse_dotted_version(a);
  auto right = parse_dotted_version(b);
  if (!left || !right) return std::nullopt;
  const size_t length = std::max(left->size(), right->size());
  left->resize(length, 0);
  right->resize(length, 0);
  for (size_t i = 0; i < length; ++i) {
    if ((*left)[i] != (*right)[i]) return (*left)[i] <=> (*right)[i];
  }
  return std::strong_ordering::equal;
}

}  // namespace qn
