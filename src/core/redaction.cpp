#include "core/redaction.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "core/run_paths.hpp"
#include "core/text_util.hpp"
#include "core/utf8.hpp"
#include "platform/env.hpp"

namespace qn {
namespace {

constexpr std::string_view k_redacted = "<REDACTED>";
constexpr std::string_view k_network_share = "%NETWORK_SHARE%";
constexpr std::size_t npos = std::string_view::npos;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_separator(char c) { return c == '\\' || c == '/'; }
bool is_scheme_char(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.'; }

// The white-space character starting at `pos`, if there is one there; its length otherwise 0.
std::size_t white_space_length_at(std::string_view text, std::size_t pos) {
  const Utf8Unit unit = decode_utf8_at(text, pos);
  return unit.valid && is_unicode_white_space(unit.code_point) ? unit.length : 0;
}

bool contains_white_space(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size(); pos += decode_utf8_at(text, pos).length) {
    if (white_space_length_at(text, pos) > 0) return true;
  }
  return false;
}

std::string with_separators(std::string_view text, char separator) {
  std::string out(text);
  std::replace_if(out.begin(), out.end(), is_separator, separator);
  return out;
}

// ----- addresses -----

// The end of the address body after "://": the first white space or double quote.
std::size_t url_body_end(std::string_view text, std::size_t begin) {
  std::size_t pos = begin;
  while (pos < text.size() && text[pos] != '"' && white_space_length_at(text, pos) == 0) {
    pos += decode_utf8_at(text, pos).length;
  }
  return pos;
}

// At the ':' of a "://": writes "://" and the redacted body and returns where the pass goes on.
// `floor` is where the text not yet consumed by a replacement begins.
std::size_t redact_url_at(std::string_view text, std::size_t colon, std::size_t floor, std::string& out) {
  const std::size_t body_begin = colon + 3;
  const std::size_t body_end = url_body_end(text, body_begin);
  std::string_view body = text.substr(body_begin, body_end - body_begin);

  // An address written in parentheses keeps the closing one (and a colon after it) outside.
  std::size_t scheme_begin = colon;
  while (scheme_begin > floor && is_scheme_char(text[scheme_begin - 1])) --scheme_begin;
  std::string_view trailer;
  if (scheme_begin < colon && scheme_begin > 0 && text[scheme_begin - 1] == '(') {
    if (body.ends_with("):")) {
      trailer = body.substr(body.size() - 2);
    } else if (body.ends_with(')')) {
      trailer = body.substr(body.size() - 1);
    }
    body.remove_suffix(trailer.size());
  }

  body = body.substr(0, body.find_first_of("?#"));
  const std::string_view authority = body.substr(0, body.find('/'));
  out += "://";
  if (!authority.empty() && authority.find('@') != npos) {
    out += k_redacted;
    out += body.substr(authority.size());
  } else {
    out += body;
  }
  out += trailer;
  return body_end;
}

// ----- network paths -----

bool starts_with_double_separator(std::string_view text, std::size_t pos) {
  return pos + 1 < text.size() && is_separator(text[pos]) && text[pos + 1] == text[pos];
}

// Only the "//" of a "://" belongs to an address; after a drive letter or a label such as
// "path:", two backslashes still begin a network path.
bool is_address_slashes(std::string_view text, std::size_t pos) {
  return pos > 0 && text[pos - 1] == ':' && text[pos] == '/';
}

// Where the server and share of a network path starting at `pos` end, or nothing when no
// network share starts there. Device and verbatim local paths (\\.\, \\?\) are left alone,
// except the verbatim network form \\?\UNC\server\share.
std::optional<std::size_t> network_share_end(std::string_view text, std::size_t pos) {
  std::size_t server_begin = pos + 2;
  if (pos + 3 < text.size() && (text[pos + 2] == '?' || text[pos + 2] == '.') && is_separator(text[pos + 3])) {
    const bool verbatim_unc = text[pos + 2] == '?' && pos + 8 <= text.size() &&
                              equals_ascii_ci(text.substr(pos + 4, 3), "UNC") && is_separator(text[pos + 7]);
    if (!verbatim_unc) return std::nullopt;
    server_begin = pos + 8;
  }
  const std::size_t server_end = text.find_first_of("\\/", server_begin);
  if (server_end == npos || server_end == server_begin) return std::nullopt;
  if (contains_white_space(text.substr(server_begin, server_end - server_begin))) return std::nullopt;

  const std::size_t share_begin = server_end + 1;
  std::size_t share_end = text.find_first_of("\t\n\r\"'/\\", share_begin);
  if (share_end == npos) share_end = text.size();
  // Share names may hold blanks, but an error code written after the path is not part of it.
  const std::size_t code = text.substr(share_begin, share_end - share_begin).find(" 0x");
  if (code != npos) share_end = share_begin + code;
  return share_end;
}

// ----- user names in profile paths -----

// The range of the user name in a "X:\Users\" path starting at `pos`, or nothing when no
// such path starts there.
std::optional<std::pair<std::size_t, std::size_t>> profile_name_at(std::string_view text, std::size_t pos) {
  if (pos + 9 > text.size() || !is_ascii_letter(text[pos])) return std::nullopt;
  if (pos > 0 && (is_ascii_letter(text[pos - 1]) || is_ascii_digit(text[pos - 1]))) return std::nullopt;
  const char separator = text[pos + 2];
  if (text[pos + 1] != ':' || !is_separator(separator) || !equals_ascii_ci(text.substr(pos + 3, 5), "users") ||
      text[pos + 8] != separator) {
    return std::nullopt;
  }
  const std::size_t begin = pos + 9;
  const std::size_t next_separator = text.find_first_of("\\/", begin);
  // No Windows user name holds a colon: one before the next separator is the drive of a later
  // path, whose own user name must be examined too.
  const std::size_t stop = std::min(text.find_first_of("\t\n\r\"'", begin), text.find(':', begin));
  if (next_separator != npos && (stop == npos || next_separator < stop)) return std::pair{begin, next_separator};

  // No folder follows: the name is a word, ended by white space or punctuation.
  const std::size_t limit = stop == npos ? text.size() : stop;
  std::size_t end = begin;
  while (end < limit && white_space_length_at(text, end) == 0 && std::string_view(")],;").find(text[end]) == npos) {
    end += decode_utf8_at(text, end).length;
  }
  return std::pair{begin, std::min(end, limit)};
}

bool is_shared_profile_name(std::string_view name) {
  static constexpr std::array<std::string_view, 5> k_kept{"public", "default", "all users", "default user",
                                                          k_redacted};
  return std::ranges::any_of(k_kept, [&](std::string_view kept) { return equals_ascii_ci(name, kept); });
}

std::string redact_profile_names(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (auto name = profile_name_at(text, pos)) {
      const auto [begin, end] = *name;
      out.append(text.substr(pos, begin - pos));
      const std::string_view user = text.substr(begin, end - begin);
      out += user.empty() || is_shared_profile_name(user) ? user : k_redacted;
      pos = end;
      continue;
    }
    out += text[pos++];
  }
  return out;
}

// ----- the folders of the rules -----

std::vector<RedactionRule> prepared_rules(const std::vector<RedactionRule>& rules) {
  std::vector<RedactionRule> prepared;
  for (const auto& rule : rules) {
    if (auto needle = next_redaction_needle(rule.needle)) prepared.push_back({std::string(*needle), rule.replacement});
  }
  // Longest first, so that a folder inside another is replaced before its parent would
  // swallow its beginning; equal lengths keep the list's order.
  std::ranges::stable_sort(prepared, [](const RedactionRule& a, const RedactionRule& b) {
    return a.needle.size() > b.needle.size();
  });
  return prepared;
}

std::string replace_rule_folders(std::string_view text, const std::vector<RedactionRule>& rules) {
  std::string out(text);
  for (const auto& rule : prepared_rules(rules)) {
    const std::string backslashed = with_separators(rule.needle, '\\');
    const std::string slashed = with_separators(rule.needle, '/');
    out = replace_all_ignore_case(out, backslashed, rule.replacement);
    if (slashed != backslashed) out = replace_all_ignore_case(out, slashed, rule.replacement);
  }
  return out;
}

// ----- the rule list -----

std::size_t root_length_of_unc(std::string_view path, std::size_t server_begin) {
  const std::size_t server_end = path.find_first_of("\\/", server_begin);
  if (server_end == npos) return path.size();
  const std::size_t share_end = path.find_first_of("\\/", server_end + 1);
  return share_end == npos ? path.size() : share_end + 1;
}

// The length of the root of a Windows path (drive, UNC share, verbatim or device prefix, or a
// leading separator); 0 for a relative path.
std::size_t root_length(std::string_view path) {
  const auto drive_at = [&](std::size_t pos) {
    return pos + 1 < path.size() && is_ascii_letter(path[pos]) && path[pos + 1] == ':';
  };
  const auto with_separator = [&](std::size_t length) {
    return length < path.size() && is_separator(path[length]) ? length + 1 : length;
  };
  if (starts_with_double_separator(path, 0)) {
    if (path.size() > 3 && (path[2] == '?' || path[2] == '.') && is_separator(path[3])) {
      if (path.size() > 7 && equals_ascii_ci(path.substr(4, 3), "UNC") && is_separator(path[7])) {
        return root_length_of_unc(path, 8);
      }
      if (drive_at(4)) return with_separator(6);
      const std::size_t device_end = path.find_first_of("\\/", 4);
      return device_end == npos ? path.size() : device_end + 1;
    }
    return root_length_of_unc(path, 2);
  }
  if (drive_at(0)) return with_separator(2);
  return with_separator(0);
}

// The folder that holds the path, or nothing for a root or an empty path. A single relative
// name's folder is the empty path.
std::optional<std::string_view> parent_folder(std::string_view path) {
  const std::size_t root = root_length(path);
  std::size_t end = path.size();
  while (end > root && is_separator(path[end - 1])) --end;
  if (end == root) return std::nullopt;
  std::size_t last = end;
  while (last > root && !is_separator(path[last - 1])) --last;
  while (last > root && is_separator(path[last - 1])) --last;
  return path.substr(0, last);
}

std::optional<std::string> usable_environment_folder(std::string_view name) {
  auto value = platform::get_env(name);
  if (!value || !is_valid_utf8(*value) || trim_ws(*value).empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string_view> next_redaction_needle(std::string_view needle) {
  std::string_view prepared = trim_ws(needle);
  while (!prepared.empty() && is_separator(prepared.back())) prepared.remove_suffix(1);
  if (prepared.size() <= 3) return std::nullopt;
  return prepared;
}

std::string replace_all_ignore_case(std::string_view text, std::string_view needle, std::string_view replacement) {
  if (needle.empty() || needle.size() > text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  std::size_t pos = 0;
  while (pos + needle.size() <= text.size()) {
    if (is_char_boundary(text, pos) && is_char_boundary(text, pos + needle.size()) &&
        equals_ascii_ci(text.substr(pos, needle.size()), needle)) {
      out.append(text.substr(copied, pos - copied));
      out += replacement;
      pos += needle.size();
      copied = pos;
    } else {
      ++pos;
    }
  }
  out.append(text.substr(copied));
  return out;
}

std::string redact_log_text(std::string_view text, bool mask_network_shares) {
  std::string out;
  out.reserve(text.size());
  std::size_t floor = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text.substr(pos, 3) == "://") {
      pos = floor = redact_url_at(text, pos, floor, out);
      continue;
    }
    if (mask_network_shares && starts_with_double_separator(text, pos) && !is_address_slashes(text, pos)) {
      if (auto end = network_share_end(text, pos)) {
        out += k_network_share;
        pos = floor = *end;
        continue;
      }
    }
    out += text[pos++];
  }
  return out;
}

std::string redact_report_text(std::string_view text, const std::vector<RedactionRule>& rules) {
  const std::string folders_hidden = replace_rule_folders(text, rules);
  const std::string names_hidden = redact_profile_names(folders_hidden);
  return redact_log_text(names_hidden, true);
}

std::vector<RedactionRule> build_redaction_list(App& app) {
  std::vector<RedactionRule> rules;
  if (auto override_dir = read_data_dir_override(app)) {
    // The override is the local application-data folder of the user who started this
    // elevated copy; two levels up is that user's profile.
    const std::string local = from_utf8_lossy(override_dir->string());
    if (auto folder = parent_folder(local)) {
      if (auto profile = parent_folder(*folder)) rules.push_back({std::string(*profile), "%ORIG_USERPROFILE%"});
    }
    rules.push_back({local, "%ORIG_LOCALAPPDATA%"});
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> k_environment{{
      {"LOCALAPPDATA", "%LOCALAPPDATA%"},
      {"APPDATA", "%APPDATA%"},
      {"USERPROFILE", "%USERPROFILE%"},
  }};
  for (const auto& [name, placeholder] : k_environment) {
    if (auto folder = usable_environment_folder(name)) rules.push_back({std::move(*folder), std::string(placeholder)});
  }
  return rules;
}

}  // namespace qn
