#include "diagnostics/diagnostics_report.hpp"

#include "core/bilingual.hpp"

namespace qn {

// Placeholder until the report lands.
Result<nlohmann::json> run_diagnostics(App&) {
  return std::unexpected(new_cmd_error("NOT_IMPLEMENTED", pick({"此版本尚不支持诊断报告", "The diagnostics report is not available in this build"}), ""));
}

}  // namespace qn
