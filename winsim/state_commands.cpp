#include "state_commands.hpp"

#include <charconv>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "registry_names.hpp"
#include "sim_store.hpp"
#include "state/appx_packages.hpp"
#include "state/drives.hpp"
#include "state/faults.hpp"
#include "state/processes.hpp"
#include "state/services.hpp"

namespace winsim {
namespace {

namespace sim = qn::platform::sim;
using nlohmann::json;
using Outcome = std::expected<void, std::string>;

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Outcome fail_command(const std::filesystem::path& root, const std::vector<std::string>& args) {
  auto count = parse_u32(args[2]);
  if (!count) return std::unexpected("N must be a decimal count");
  return set_fault(root, args[1], *count, args.size() > 3 ? args[3] : "", args.size() > 4 ? args[4] : "");
}

Outcome appx_register(const std::filesystem::path& root, const std::vector<std::string>& args) {
  auto package = package_from_full_name(args[1]);
  if (!package) return std::unexpected("not a package full name: " + args[1]);
  return register_package(root, args.size() > 2 ? args[2] : sim::user_of(root), *package);
}

Outcome appx_provision(const std::filesystem::path& root, const std::vector<std::string>& args) {
  auto package = package_from_full_name(args[1]);
  if (!package) return std::unexpected("not a package full name: " + args[1]);
  return provision_package(root, *package);
}

Outcome process_add(const std::filesystem::path& root, const std::vector<std::string>& args) {
  auto pid = parse_u32(args[1]);
  if (!pid) return std::unexpected("PID must be a decimal number");
  SimProcess process;
  process.pid = *pid;
  process.image = args[2];
  if (args.size() > 3) {
    process.session = parse_u32(args[3]);
    if (!process.session) return std::unexpected("SESSION must be a decimal number");
  } else {
    process.session = 1;
  }
  return add_process(root, process);
}

Outcome service_set(const std::filesystem::path& root, const std::vector<std::string>& args) {
  auto start = start_type_value(args[2]);
  if (!start) return std::unexpected("START must be boot, system, auto, demand or disabled");
  const std::string state = args.size() > 3 ? args[3] : "";
  if (!state.empty() && state != "running" && state != "stopped") return std::unexpected("STATE must be running or stopped");
  return set_service(root, args[1], *start, state);
}

Outcome reg_set_hex(const std::filesystem::path& root, const std::vector<std::string>& args) {
  const std::string key = sim::stored_key_name(args[1], sim::user_of(root));
  return sim::update_state(root, "registry.json",
                           [&](json& registry) { registry[key][args[2]] = json{{"type", args[3]}, {"hex", args[4]}}; });
}

Outcome put_member(const std::filesystem::path& root, const std::vector<std::string>& args) {
  if (args[1].find('/') != std::string::npos || !args[1].ends_with(".json")) {
    return std::unexpected("FILE must be the name of a state file, like processes.json");
  }
  auto value = json::parse(args[3], nullptr, false);
  if (value.is_discarded()) return std::unexpected("the value is not JSON: " + args[3]);
  std::optional<std::string> failure;
  auto written = sim::update_state(root, args[1], [&](json& state) {
    try {
      state[json::json_pointer(args[2])] = value;
    } catch (const json::exception& error) {
      failure = error.what();
    }
  });
  if (failure) return std::unexpected(*failure);
  return written;
}

}  // namespace

std::optional<Outcome> run_state_command(const std::filesystem::path& root, const std::vector<std::string>& args) {
  const std::size_t n = args.size();
  const std::string& command = args[0];
  if (command == "fail" && n >= 3 && n <= 5) return fail_command(root, args);
  if (command == "appx-register" && (n == 2 || n == 3)) return appx_register(root, args);
  if (command == "appx-provision" && n == 2) return appx_provision(root, args);
  if (command == "process-add" && (n == 3 || n == 4)) return process_add(root, args);
  if (command == "service-set" && (n == 3 || n == 4)) return service_set(root, args);
  if (command == "service-delete" && n == 2) return delete_service(root, args[1]);
  if (command == "reg-set-hex" && n == 5) return reg_set_hex(root, args);
  if (command == "put" && n == 4) return put_member(root, args);
  if (command == "drive-set" && (n == 4 || n == 5)) return set_drive(root, args[1], args[2], args[3], n == 5 ? args[4] : "");
  if (command == "drive-delete" && n == 2) return delete_drive(root, args[1]);
  return std::nullopt;
}

}  // namespace winsim
