#include "byte_range.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "platform/ascii_case.hpp"

namespace qn::world {
namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::optional<std::uint64_t> parse_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool is_weak(std::string_view tag) { return tag.size() >= 2 && tag.substr(0, 2) == "W/"; }

std::string_view opaque(std::string_view tag) { return is_weak(tag) ? tag.substr(2) : tag; }

FileAnswer whole(const FileFacts& file) {
  return {.status = 200, .body_start = 0, .body_length = file.size, .content_range = std::nullopt};
}

FileAnswer unsatisfiable(const FileFacts& file) {
  return {.status = 416, .body_start = 0, .body_length = 0, .content_range = fmt::format("bytes */{}", file.size)};
}

}  // namespace

std::optional<ByteRange> parse_single_range(std::string_view header) {
  header = trim(header);
  constexpr std::string_view unit = "bytes=";
  if (header.size() < unit.size()) return std::nullopt;
  if (!platform::equals_ascii_ci(header.substr(0, unit.size()), unit)) return std::nullopt;
  const std::string_view recipe = header.substr(unit.size());
  const size_t dash = recipe.find('-');
  if (dash == std::string_view::npos || recipe.find(',') != std::string_view::npos) return std::nullopt;
  const std::string_view first = recipe.substr(0, dash);
  const std::string_view last = recipe.substr(dash + 1);
  if (first.empty()) {
    auto suffix = parse_number(last);
    if (!suffix) return std::nullopt;
    return ByteRange{.first = std::nullopt, .last = suffix};
  }
  auto start = parse_number(first);
  if (!start) return std::nullopt;
  if (last.empty()) return ByteRange{.first = start, .last = std::nullopt};
  auto end = parse_number(last);
  if (!end || *end < *start) return std::nullopt;
  return ByteRange{.first = start, .last = end};
}

bool etag_matches_strong(std::string_view a, std::string_view b) {
  a = trim(a);
  b = trim(b);
  return !a.empty() && !is_weak(a) && !is_weak(b) && a == b;
}

bool if_none_match_hits(std::string_view header, std::string_view etag) {
  header = trim(header);
  if (header == "*") return true;
  size_t start = 0;
  while (start <= header.size()) {
    const size_t comma = header.find(',', start);
    const std::string_view tag = trim(header.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (!tag.empty() && opaque(tag) == opaque(trim(etag))) return true;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return false;
}

FileAnswer plan_file_answer(const FileConditions& request, const FileFacts& file, const RangeFaults& faults) {
  if (request.if_none_match && file.etag && if_none_match_hits(*request.if_none_match, *file.etag)) {
    return {.status = 304, .body_start = 0, .body_length = 0, .content_range = std::nullopt};
  }
  if (!request.range || !file.ranges || faults.ignore_range) return whole(file);
  // A validator that does not match means the client holds other bytes: send them all.
  if (request.if_range && !(file.etag && etag_matches_strong(*request.if_range, *file.etag))) return whole(file);
  const auto range = parse_single_range(*request.range);
  if (!range) return whole(file);

  std::uint64_t start = 0;
  std::uint64_t end = 0;
  if (!range->first) {
    if (*range->last == 0 || file.size == 0) return unsatisfiable(file);
    start = file.size > *range->last ? file.size - *range->last : 0;
    end = file.size - 1;
  } else {
    if (*range->first >= file.size) return unsatisfiable(file);
    start = *range->first;
    end = std::min(range->last.value_or(file.size - 1), file.size - 1);
  }
  if (faults.range_shift != 0) {
    const auto shift = [&](std::uint64_t at) {
      const std::int64_t moved = static_cast<std::int64_t>(at) + faults.range_shift;
      return static_cast<std::uint64_t>(std::clamp<std::int64_t>(moved, 0, static_cast<std::int64_t>(file.size - 1)));
    };
    start = shift(start);
    end = shift(end);
  }
  const std::uint64_t total = faults.range_total.value_or(file.size);
  return {.status = 206,
          .body_start = start,
          .body_length = end - start + 1,
          .content_range = fmt::format("bytes {}-{}/{}", start, end, total)};
}

}  // namespace qn::world
