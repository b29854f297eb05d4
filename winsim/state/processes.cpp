#include "state/processes.hpp"

#include <nlohmann/json.hpp>

#include "sim_store.hpp"

namespace winsim {
namespace sim = qn::platform::sim;
using nlohmann::json;

namespace {

std::optional<SimProcess> process_from_json(const json& value) {
  if (!value.is_object() || !value.contains("pid") || !value["pid"].is_number_unsigned()) return std::nullopt;
  SimProcess process;
  process.pid = value["pid"].get<std::uint32_t>();
  if (value.contains("image") && value["image"].is_string()) process.image = value["image"].get<std::string>();
  if (value.contains("session") && value["session"].is_number_unsigned()) process.session = value["session"].get<std::uint32_t>();
  process.access_denied = value.value("access_denied", false);
  process.protected_process = value.value("protected", false);
  return process;
}

}  // namespace

nlohmann::json process_to_json(const SimProcess& process) {
  nlohmann::json value = {{"pid", process.pid}, {"image", process.image}};
  if (process.session) value["session"] = *process.session;
  if (process.access_denied) value["access_denied"] = true;
  if (process.protected_process) value["protected"] = true;
  return value;
}

std::expected<std::vector<SimProcess>, std::string> list_processes(const std::filesystem::path& machine) {
  auto state = sim::read_state(machine, "processes.json");
  if (!state) return std::unexpected(state.error());
  std::vector<SimProcess> processes;
  auto list = state->find("processes");
  if (list == state->end()) return processes;
  if (!list->is_array()) return std::unexpected(std::string("processes.json: processes is not a list"));
  for (const auto& item : *list) {
    auto process = process_from_json(item);
    if (!process) return std::unexpected(std::string("processes.json: a process without a pid"));
    processes.push_back(std::move(*process));
  }
  return processes;
}

std::expected<void, std::string> add_process(const std::filesystem::path& machine, const SimProcess& process) {
  return sim::update_state(machine, "processes.json", [&](json& state) {
    json& list = state["processes"];
    if (!list.is_array()) list = json::array();
    for (auto it = list.begin(); it != list.end();) {
      it = it->is_object() && it->value("pid", 0u) == process.pid ? list.erase(it) : it + 1;
    }
    list.push_back(process_to_json(process));
  });
}

std::expected<void, std::string> end_processes(const std::filesystem::path& machine,
                                               const std::function<bool(const SimProcess&)>& ends) {
  return sim::update_state(machine, "processes.json", [&](json& state) {
    json& list = state["processes"];
    if (!list.is_array()) return;
    for (auto it = list.begin(); it != list.end();) {
      auto process = process_from_json(*it);
      it = process && ends(*process) ? list.erase(it) : it + 1;
    }
  });
}

std::string process_name(const SimProcess& process) {
  std::string name = process.image.substr(process.image.find_last_of("\\/") + 1);
  if (auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace winsim
