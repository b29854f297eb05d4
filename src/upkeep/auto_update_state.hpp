#pragma once
// The scheduled-update state that both mode commands answer with.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"

namespace qn::upkeep {

struct AutoUpdateState {
  std::string mode;  // "off", "notify" or "auto"
  bool task_ok = false;
  std::uint8_t days = 1;
};

// The stored `interval`: 3 and 7 as stored, anything else 1.
std::uint8_t read_interval_days(const nlohmann::json& settings);

// Never fails; the task is not queried in mode "off".
AutoUpdateState read_auto_update_state(App& app);

// Keys in the order mode, task_ok, days.
nlohmann::ordered_json auto_update_state_json(const AutoUpdateState& state);
std::string serialize_auto_update_state(const AutoUpdateState& state);

}  // namespace qn::upkeep
