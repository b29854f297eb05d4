#pragma once
// Filters that keep personal data out of logs, hints and reports.
#include <string>
#include <string_view>
#include <vector>

namespace qn {

class App;

struct RedactionRule {
  std::string needle;
  std::string replacement;
};

std::vector<RedactionRule> build_redaction_list(App& app);
std::string redact_report_text(std::string_view text, const std::vector<RedactionRule>& rules);
std::string redact_log_text(std::string_view text, bool mask_network_shares);
std::string replace_all_ignore_case(std::string_view text, std::string_view needle, std::string_view replacement);

}  // namespace qn
