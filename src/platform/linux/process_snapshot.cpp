#include "platform/process_snapshot.hpp"

#include <nlohmann/json.hpp>

#include "sim_store.hpp"

namespace qn::platform {
namespace {

using nlohmann::json;

std::optional<std::uint32_t> read_u32(const json& entry, const char* name) {
  auto it = entry.find(name);
  if (it == entry.end() || !it->is_number_unsigned()) return std::nullopt;
  const auto value = it->get<std::uint64_t>();
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

bool flag(const json& entry, const char* name) {
  auto it = entry.find(name);
  return it != entry.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

// This machine has no Windows process table: only a simulated machine has processes to show.
std::optional<std::vector<ProcessEntry>> snapshot_processes() {
  auto machine = sim::root();
  if (!machine) return std::nullopt;
  auto state = sim::read_state(*machine, "processes.json");
  if (!state || flag(*state, "snapshot_fails")) return std::nullopt;
  auto list = state->find("processes");
  if (list == state->end() || !list->is_array() || list->empty()) return std::nullopt;
  std::vector<ProcessEntry> entries;
  for (const auto& item : *list) {
    if (!item.is_object()) continue;
    auto pid = read_u32(item, "pid");
    if (!pid) continue;
    ProcessEntry entry;
    entry.pid = *pid;
    auto image = item.find("image");
    if (!flag(item, "access_denied") && image != item.end() && image->is_string()) entry.image_path = image->get<std::string>();
    entry.session_id = read_u32(item, "session");
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<std::uint32_t> current_session_id() {
  auto session = sim::machine_fact("session");
  if (!session || !session->is_number_unsigned() || session->get<std::uint64_t>() > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(session->get<std::uint64_t>());
}

}  // namespace qn::platform
