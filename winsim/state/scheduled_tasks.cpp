#include "state/scheduled_tasks.hpp"

#include <expat.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/ascii_case.hpp"
#include "sim_store.hpp"

namespace winsim {
namespace {

namespace sim = qn::platform::sim;
using nlohmann::json;

constexpr std::string_view k_file = "tasks.json";
constexpr std::string_view k_malformed = "ERROR: The task XML is malformed.";

// Strict: an odd length or a lone surrogate is not UTF-16.
bool is_well_formed_utf16le(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return false;
  auto unit_at = [&bytes](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const unsigned unit = unit_at(i);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 3 >= bytes.size()) return false;
      const unsigned low = unit_at(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      i += 2;
    }
  }
  return true;
}

std::string to_hex(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

std::string from_hex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

json task_json(const ScheduledTask& task) {
  json actions = json::array();
  for (const auto& action : task.actions) actions.push_back({{"command", action.command}, {"arguments", action.arguments}});
  return {{"name", task.name}, {"definition_hex", to_hex(task.definition)}, {"actions", actions}};
}

ScheduledTask task_from_json(const json& entry) {
  ScheduledTask task;
  task.name = entry.value("name", "");
  task.definition = from_hex(entry.value("definition_hex", ""));
  for (const auto& action : entry.value("actions", json::array())) {
    task.actions.push_back({action.value("command", ""), action.value("arguments", "")});
  }
  return task;
}

bool same_name(std::string_view a, std::string_view b) { return qn::platform::equals_ascii_ci(a, b); }

// Collects the Exec actions of a Task document; names are matched without their namespace
// prefix, as the schema's default namespace leaves them.
struct ActionReader {
  std::vector<std::string> path;
  std::vector<TaskAction> actions;
  bool saw_task_root = false;

  static std::string local_name(const XML_Char* name) {
    std::string_view text(name);
    const auto colon = text.rfind(':');
    return std::string(colon == std::string_view::npos ? text : text.substr(colon + 1));
  }
  bool in_exec_child(std::string_view child) const {
    return path.size() == 4 && path[0] == "Task" && path[1] == "Actions" && path[2] == "Exec" && path[3] == child;
  }
  static void on_start(void* data, const XML_Char* name, const XML_Char** /*attributes*/) {
    auto& self = *static_cast<ActionReader*>(data);
    self.path.push_back(local_name(name));
    if (self.path.size() == 1) self.saw_task_root = self.path[0] == "Task";
    if (self.path.size() == 3 && self.path[1] == "Actions" && self.path[2] == "Exec") self.actions.emplace_back();
  }
  static void on_end(void* data, const XML_Char* /*name*/) { static_cast<ActionReader*>(data)->path.pop_back(); }
  static void on_text(void* data, const XML_Char* text, int length) {
    auto& self = *static_cast<ActionReader*>(data);
    if (self.actions.empty()) return;
    if (self.in_exec_child("Command")) self.actions.back().command.append(text, static_cast<std::size_t>(length));
    if (self.in_exec_child("Arguments")) self.actions.back().arguments.append(text, static_cast<std::size_t>(length));
  }
};

}  // namespace

std::expected<std::vector<TaskAction>, std::string> read_task_definition(std::string_view bytes) {
  if (!bytes.starts_with("\xFF\xFE") || !is_well_formed_utf16le(bytes.substr(2))) {
    return std::unexpected(std::string(k_malformed));
  }
  ActionReader reader;
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (parser == nullptr) return std::unexpected(std::string("ERROR: Not enough memory resources are available."));
  XML_SetUserData(parser, &reader);
  XML_SetElementHandler(parser, ActionReader::on_start, ActionReader::on_end);
  XML_SetCharacterDataHandler(parser, ActionReader::on_text);
  const bool well_formed =
      XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  if (!well_formed || !reader.saw_task_root) return std::unexpected(std::string(k_malformed));
  if (reader.actions.empty() || reader.actions.front().command.empty()) {
    return std::unexpected(std::string("ERROR: The task XML is missing a required element or attribute."));
  }
  return reader.actions;
}

std::expected<std::vector<ScheduledTask>, std::string> list_tasks(const std::filesystem::path& machine) {
  auto state = sim::read_state(machine, k_file);
  if (!state) return std::unexpected(state.error());
  std::vector<ScheduledTask> tasks;
  for (const auto& entry : state->value("tasks", json::array())) tasks.push_back(task_from_json(entry));
  return tasks;
}

std::expected<std::optional<ScheduledTask>, std::string> find_task(const std::filesystem::path& machine,
                                                                   std::string_view name) {
  auto tasks = list_tasks(machine);
  if (!tasks) return std::unexpected(tasks.error());
  for (auto& task : *tasks) {
    if (same_name(task.name, name)) return std::optional<ScheduledTask>(std::move(task));
  }
  return std::optional<ScheduledTask>();
}

std::expected<void, std::string> store_task(const std::filesystem::path& machine, const ScheduledTask& task) {
  return sim::update_state(machine, k_file, [&task](json& state) {
    json tasks = state.value("tasks", json::array());
    json kept = json::array();
    for (const auto& entry : tasks) {
      if (!same_name(entry.value("name", ""), task.name)) kept.push_back(entry);
    }
    kept.push_back(task_json(task));
    state["tasks"] = kept;
  });
}

std::expected<bool, std::string> delete_task(const std::filesystem::path& machine, std::string_view name) {
  bool found = false;
  auto done = sim::update_state(machine, k_file, [&](json& state) {
    json kept = json::array();
    for (const auto& entry : state.value("tasks", json::array())) {
      if (same_name(entry.value("name", ""), name)) {
        found = true;
      } else {
        kept.push_back(entry);
      }
    }
    state["tasks"] = kept;
  });
  if (!done) return std::unexpected(done.error());
  return found;
}

}  // namespace winsim
