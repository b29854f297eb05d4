/*
 * Runs the diagnostics and derives both the printed text and the exit code from the one report
 * they return.
 */
#include "cmds/headless/diagnose.hpp"

#include <nlohmann/json.hpp>

#include "core/try.hpp"
#include "diagnostics/diagnostics_report.hpp"

namespace qn::cmds {

std::string diagnosis_text(const nlohmann::json& report) {
  try {
    return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (...) {
    return {};
  }
}

int diagnosis_exit_code(const nlohmann::json& report) {
  // The end iterator stands for both a report that is no object and one without the key; a value
  // such as 1 or "true" also gives exit code 1.
  const auto ok = report.is_object() ? report.find("ok") : report.end();
  return ok != report.end() && ok->is_boolean() && ok->get<bool>() ? 0 : 1;
}

Result<CliOutcome> run_diagnose(App& app) {
  auto report = QN_TRY(diagnostics::run_diagnostics(app));
  // The text is made before the runner adds exit_code to the value.
  std::string text = diagnosis_text(report);
  // Read before the report is moved into the outcome.
  const int exit_code = diagnosis_exit_code(report);
  return CliOutcome{.value = std::move(report), .text = std::move(text), .exit_code = exit_code};
}

}  // namespace qn::cmds
