#pragma once
// Filters that keep personal data out of logs, error hints and reports: secrets carried in
// addresses, the names of network servers and shares, and the user's folders and name.
//
// They work on text, so a caller that builds JSON redacts each string value before the value
// is serialised; redacting serialised JSON would also see the escaping (a path's backslashes
// come out doubled) and miss what it should hide.
//
// Paths here are Windows paths as the system writes them; every rule also accepts them with
// forward slashes. All functions are pure and never fail.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qn {

class App;

struct RedactionRule {
  std::string needle;       // a folder path to hide, as read
  std::string replacement;  // its placeholder
};

// The folders of this user (and, in an elevated copy, of the user who started it), in order:
// %ORIG_USERPROFILE%, %ORIG_LOCALAPPDATA%, %LOCALAPPDATA%, %APPDATA%, %USERPROFILE%; each only
// when its source is available.
std::vector<RedactionRule> build_redaction_list(App& app);

// For reports: the rules' folders (longest first, both slash forms, ASCII case ignored), then
// any user's name in a drive-letter path under Users, then redact_log_text with network
// shares masked.
std::string redact_report_text(std::string_view text, const std::vector<RedactionRule>& rules);

// For log lines and error hints (mask_network_shares off) and reports (on): drops the query
// and fragment of every address, hides credentials with their host, and optionally replaces
// the server and share of network paths.
std::string redact_log_text(std::string_view text, bool mask_network_shares);

// Every non-overlapping occurrence, left to right, compared with ASCII case folding only;
// matches start and end on character boundaries. An empty needle or one longer than the text
// leaves the text unchanged.
std::string replace_all_ignore_case(std::string_view text, std::string_view needle, std::string_view replacement);

// A rule's needle made ready for use: white space trimmed, trailing separators removed; nothing
// when what is left is 3 bytes or shorter (a bare drive root would hide too much). The result
// views the given text.
std::optional<std::string_view> next_redaction_needle(std::string_view needle);

}  // namespace qn
