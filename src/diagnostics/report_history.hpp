#pragma once
// The report's `history`: the scope of the last installation and the last recorded failure,
// only as far as the settings hold them in their known forms.
#include <nlohmann/json.hpp>

namespace qn::diagnostics {

// {"last_failure": {"code", "stage"} | null, "last_scope": "user" | "machine" | null}.
nlohmann::json report_history(const nlohmann::json& settings);

}  // namespace qn::diagnostics
