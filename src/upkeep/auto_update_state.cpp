/*
 * Combines the stored settings with a query of the scheduled task into one state, and turns that
 * state into JSON with a fixed key order.
 */
#include "upkeep/auto_update_state.hpp"

#include <nlohmann/json.hpp>

#include "core/settings_store.hpp"
#include "upkeep/update_task.hpp"

namespace qn::upkeep {

std::uint8_t read_interval_days(const nlohmann::json& settings) {
  if (!settings.is_object()) return 1;
  auto it = settings.find("interval");
  // Only a stored unsigned integer counts: 3.0 or "3" read as the default.
  if (it == settings.end() || !it->is_number_unsigned()) return 1;
  // Compared at full width before narrowing: a stored 259 would become 3 as an 8-bit value, but
  // here it reads as 1.
  const auto days = it->get<std::uint64_t>();
  return days == 3 || days == 7 ? static_cast<std::uint8_t>(days) : 1;
}

AutoUpdateState read_auto_update_state(App& app) {
  AutoUpdateState state;
  state.mode = read_auto_update_mode(app);
  state.task_ok = state.mode != "off" && query_update_task();
  state.days = read_interval_days(load_settings(app));
  return state;
}

nlohmann::ordered_json auto_update_state_json(const AutoUpdateState& state) {
  nlohmann::ordered_json json;
  json["mode"] = state.mode;
  json["task_ok"] = state.task_ok;
  json["days"] = state.days;
  return json;
}

std::string serialize_auto_update_state(const AutoUpdateState& state) {
  // With the replace handler, invalid UTF-8 in the mode becomes a replacement character; the
  // library's default handler would throw.
  return auto_update_state_json(state).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace qn::upkeep
