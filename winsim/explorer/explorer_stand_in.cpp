#include "explorer/explorer_stand_in.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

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

int refuse(std::string_view why) {
  std::fputs(fmt::format("winsim explorer.exe: {}\n", why).c_str(), stderr);
  return 1;
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::expected<std::uint32_t, std::string> next_free_pid(const std::filesystem::path& machine) {
  auto processes = list_processes(machine);
  if (!processes) return std::unexpected(processes.error());
  std::uint32_t pid = k_first_app_pid;
  for (const auto& process : *processes) pid = std::max(pid, process.pid + 4);
  return pid;
}

std::optional<AppxPackage> registered_package(const std::filesystem::path& machine, std::string_view family) {
  auto packages = user_packages(machine, sim::current_user());
  if (!packages) return std::nullopt;
  for (const auto& package : *packages) {
    if (equals_ascii_ci(package.family_name, family)) return package;
  }
  return std::nullopt;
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
  if (target) {
    auto taken = take_fault(*machine, k_fault_kind);
    if (!taken) return refuse("cannot read the faults: " + taken.error());
    fault = std::move(*taken);
  }
  const nlohmann::json entry = {
      {"program", "explorer.exe"}, {"path", program}, {"argv", args}, {"pid", ::getpid()}, {"fault", fault.has_value()},
  };
  if (auto journaled = sim::append_journal(*machine, entry); !journaled) {
    return refuse("cannot write the journal: " + journaled.error());
  }
  if (!target) return refuse("knows only: shell:AppsFolder\\<family>!<app>");
  if (fault) return refuse(fault->text.empty() ? "injected failure of explorer-launch" : fault->text);

  // Windows shows its own "not found" message box for an app that is not registered; nothing starts.
  const auto package = registered_package(*machine, target->family_name);
  if (!package) return refuse(fmt::format("no app {} is registered for {}", target->family_name, sim::current_user()));
  auto pid = next_free_pid(*machine);
  if (!pid) return refuse("cannot read the processes: " + pid.error());
  SimProcess app;
  app.pid = *pid;
  app.image = fmt::format("{}\\{}", package->install_location, k_app_executable);
  app.session = logon_session();
  if (auto added = add_process(*machine, app); !added) return refuse("cannot start the app: " + added.error());
  return 0;
}

}  // namespace winsim::explorer
