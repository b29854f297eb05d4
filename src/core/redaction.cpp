#include "core/redaction.hpp"

namespace qn {

std::string redact_log_text(std::string_view text, bool) { return std::string(text); }

}  // namespace qn

namespace qn {
std::vector<RedactionRule> build_redaction_list(App&) { return {}; }
std::string redact_report_text(std::string_view text, const std::vector<RedactionRule>&) { return std::string(text); }
}  // namespace qn
