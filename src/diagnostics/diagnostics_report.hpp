#pragma once
// The diagnostics report: what the machine and this copy of the assistant look like, as one
// free-form object with its keys sorted.
#include <chrono>

#include <nlohmann/json.hpp>

#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::diagnostics {

struct DiagnosticsTimings {
  // Name resolution is awaited until this long after the report's start.
  std::chrono::milliseconds dns_deadline{4000};
};

// Every probe runs; the only failure is the package folder's resolution, returned after they
// have finished.
Result<nlohmann::json> run_diagnostics(App& app);
Result<nlohmann::json> run_diagnostics(App& app, const DiagnosticsTimings& timings);

}  // namespace qn::diagnostics
