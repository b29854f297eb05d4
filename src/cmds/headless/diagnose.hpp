#pragma once
// The headless diagnosis (--diagnose): the diagnostics report, printed whole.
#include <string>

#include <nlohmann/json.hpp>

#include "cmds/headless/outcome.hpp"
#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::cmds {

Result<CliOutcome> run_diagnose(App& app);

// The report as pretty JSON (two blanks per level, keys sorted, no final line feed); empty
// when it cannot be written.
std::string diagnosis_text(const nlohmann::json& report);

// 0 only when the report's `ok` is the boolean true.
int diagnosis_exit_code(const nlohmann::json& report);

}  // namespace qn::cmds
