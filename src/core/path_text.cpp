#include "core/path_text.hpp"

#include <vector>

#include "core/text_util.hpp"
#include "core/unicode_case.hpp"

namespace qn {
namespace {

constexpr std::string_view k_verbatim_prefix = "\\\\?\\";

bool is_separator(char c) { return c == '\\' || c == '/'; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool has_drive_letter(std::string_view text) { return text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':'; }

// The leading part that makes a path absolute or relative, as one component each:
// "C:" with the letter upper-cased, "\\" for a UNC or device path, "\" for a root.
std::vector<std::string> path_components(std::string_view text) {
  std::vector<std::string> parts;
  if (has_drive_letter(text)) {
    parts.push_back(ascii_upper(text.substr(0, 2)));
    text.remove_prefix(2);
  } else if (text.size() >= 2 && is_separator(text[0]) && is_separator(text[1])) {
    parts.emplace_back("\\\\");
    text.remove_prefix(2);
  }
  if (!text.empty() && is_separator(text[0])) parts.emplace_back("\\");
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !is_separator(text[end])) ++end;
    const std::string_view part = text.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool is_absolute_path_text(std::string_view text) {
  if (has_drive_letter(text)) return text.size() >= 3 && is_separator(text[2]);
  if (text.starts_with("\\\\")) return text.size() > 2;
  return text.starts_with('/');
}

std::string normalize_path_key(std::string_view text) {
  std::string key(trim_ws(text));
  if (key.size() >= 4 && key.starts_with(k_verbatim_prefix)) key.erase(0, 4);
  for (char& c : key) {
    if (c == '/') c = '\\';
  }
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return unicode_lower(key);
}

bool same_path_components(std::string_view a, std::string_view b) { return path_components(a) == path_components(b); }

}  // namespace qn
