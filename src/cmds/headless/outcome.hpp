#pragma once
// What a headless run hands back to the runner when it succeeds.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace qn::cmds {

struct CliOutcome {
  nlohmann::json value = nlohmann::json::object();  // machine-readable, keys sorted at every level
  std::string text;                                 // one line (the diagnosis: several)
  std::int32_t exit_code = 0;                       // 0, 1 or 10
};

}  // namespace qn::cmds
