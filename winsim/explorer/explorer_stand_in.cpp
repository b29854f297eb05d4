#include "explorer/explorer_stand_in.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <expected>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/ascii_case.hpp"
#include "sim_store.hpp"
#include "state/appx_packages.hpp"
#include "state/faults.hpp"
#include "state/processes.hpp"

namespace winsim::explorer {
namespace {

namespace sim = qn::platform::sim;

constexpr std::string_view k_apps_folder_prefix = "shell:AppsFolder\\";
constexpr std::string_view k_fault_kind = "explorer-launch";
// The served app's executable inside its package folder.
constexpr std::string_view k_app_executable = "Quillon.exe";
// Processes the stand-in starts get ids from here up, clear of the machine's own.
constexpr std::uint32_t k_first_app_pid = 5000;
// The one application of the served app's packages, for a registration that lists none.
constexpr std::string_view k_served_app_id = "App";

int refuse(std::string_view why) {
  std::fputs(fmt::format("winsim explorer.exe: {}\n", why).c_str(), stderr);
  return 1;
}

using qn::platform::equals_ascii_ci;

std::expected<std::uint32_t, std::string> next_free_pid(const std::filesystem::path& machine) {
  auto processes = list_processes(machine);
  if (!processes) return std::unexpected(processes.error());
  std::uint32_t pid = k_first_app_pid;
  for (const auto& process : *processes) pid = std::max(pid, process.pid + 4);
  return pid;
}

bool has_app(const AppxPackage& package, std::string_view app_id) {
  if (package.app_ids.empty()) return equals_ascii_ci(app_id, k_served_app_id);
  return std::ranges::any_of(package.app_ids, [&](const std::string& id) { return equals_ascii_ci(id, app_id); });
}

// The registered package of the current user that holds the app, if any.
std::expected<std::optional<AppxPackage>, std::string> package_with_app(const std::filesystem::path& machine,
                                                                        const AppsFolderTarget& target) {
  auto packages = user_packages(machine, sim::current_user());
  if (!packages) return std::unexpected(packages.error());
  for (const auto& package : *packages) {
    if (equals_ascii_ci(package.family_name, target.family_name) && has_app(package, target.app_id)) return package;
  }
  return std::nullopt;
}

std::string not_found_message(std::string_view argument) {
  return fmt::format("Windows cannot find '{}'. Make sure you typed the name correctly, and then try again.", argument);
}

std::uint32_t logon_session() {
  auto session = sim::machine_fact("session");
  return session && session->is_number_unsigned() ? session->get<std::uint32_t>() : 1;
}

}  // namespace

std::optional<AppsFolderTarget> parse_apps_folder_argument(std::string_view argument) {
  if (!argument.starts_with(k_apps_folder_prefix)) return std::nullopt;
  argument.remove_prefix(k_apps_folder_prefix.size());
  const auto bang = argument.find('!');
  if (bang == std::string_view::npos || bang == 0 || bang + 1 == argument.size()) return std::nullopt;
  if (argument.find_first_of("!\\/", bang + 1) != std::string_view::npos) return std::nullopt;
  return AppsFolderTarget{std::string(argument.substr(0, bang)), std::string(argument.substr(bang + 1))};
}

int run_stand_in(const std::string& program, const std::vector<std::string>& args) {
  const auto machine = sim::root();
  if (!machine) return refuse("no simulated machine: QNSIM_ROOT is not set");
  const auto target = args.size() == 1 ? parse_apps_folder_argument(args[0]) : std::nullopt;
  std::optional<Fault> fault;
  std::expected<std::optional<AppxPackage>, std::string> package = std::nullopt;
  if (target) {
    auto taken = take_fault(*machine, k_fault_kind);
    if (!taken) return refuse("cannot read the faults: " + taken.error());
    fault = std::move(*taken);
    package = package_with_app(*machine, *target);
  }
  // Explorer answers an app id that no registered package of the user holds with its message
  // box and starts nothing; the journal keeps the box's text, since nobody is there to see it.
  const bool not_found = target && !fault && package && !*package;
  nlohmann::json entry = {
      {"program", "explorer.exe"}, {"path", program}, {"argv", args}, {"pid", ::getpid()}, {"fault", fault.has_value()},
  };
  if (not_found) entry["message_box"] = not_found_message(args[0]);
  if (auto journaled = sim::append_journal(*machine, entry); !journaled) {
    return refuse("cannot write the journal: " + journaled.error());
  }
  if (!target) return refuse("knows only: shell:AppsFolder\\<family>!<app>");
  if (fault) return refuse(fault->text.empty() ? "injected failure of explorer-launch" : fault->text);
  if (!package) return refuse("cannot read the packages: " + package.error());
  if (not_found) {
    std::fputs(fmt::format("{}\n", not_found_message(args[0])).c_str(), stderr);
    return 1;
  }
  auto pid = next_free_pid(*machine);
  if (!pid) return refuse("cannot read the processes: " + pid.error());
  SimProcess app;
  app.pid = *pid;
  app.image = fmt::format("{}\\{}", (*package)->install_location, k_app_executable);
  app.session = logon_session();
  if (auto added = add_process(*machine, app); !added) return refuse("cannot start the app: " + added.error());
  return 0;
}

}  // namespace winsim::explorer
