// winsim: lays out and changes a simulated Windows machine, and, copied under the names of
// Windows programs into that machine, stands in for them.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "explorer/explorer_stand_in.hpp"
#include "machine_layout.hpp"
#include "powershell/ps_stand_in.hpp"
#include "registry_facts.hpp"
#include "sc/sc_stand_in.hpp"
#include "schtasks/run_task.hpp"
#include "schtasks/schtasks_stand_in.hpp"
#include "sim_store.hpp"
#include "state_commands.hpp"

namespace {

namespace fs = std::filesystem;
namespace sim = qn::platform::sim;

constexpr std::string_view k_usage =
    "usage: winsim [--root DIR] COMMAND ...\n"
    "  init DIR                         lay out a fresh machine in DIR\n"
    "  env [DIR]                        print the environment that points a process at the machine\n"
    "  set KEY VALUE                    set a fact of machine.json (VALUE read as JSON when it parses)\n"
    "  get [FILE]                       print a state file (default machine.json)\n"
    "  reg-set KEY NAME TYPE DATA       set a registry value (REG_MULTI_SZ entries separated by \\0)\n"
    "  reg-delete KEY [NAME]            remove a registry value, or the whole key\n"
    "  reg-set-hex KEY NAME TYPE HEX    set a registry value with raw data bytes (any length)\n"
    "  put FILE POINTER JSON            set one member of a state file (JSON pointer, e.g. /snapshot_fails)\n"
    "  fail KIND N [TEXT] [HRESULT]     make the next N calls of a stand-in script or call kind fail\n"
    "  appx-register FULL_NAME [USER]   register a package for a user (default: the current one)\n"
    "  appx-provision FULL_NAME         provision a package for every account of the machine\n"
    "  process-add PID IMAGE [SESSION]  start a process (IMAGE a Windows path)\n"
    "  service-set NAME START [STATE]   create or change a service (START boot|system|auto|demand|disabled)\n"
    "  service-delete NAME              remove a service\n"
    "  drive-set LETTER TYPE FREE [ROOT] add or change a drive (TYPE fixed|removable|remote|cdrom|ramdisk|unknown,\n"
    "                                   FREE bytes|measure|unreadable, ROOT its folder, relative to the machine)\n"
    "  drive-delete LETTER              remove a drive\n"
    "  run-task NAME                    fire a stored scheduled task: its program replaces winsim\n"
    "Without --root the machine is the folder named by QNSIM_ROOT.\n";

int fail(const std::string& why) {
  std::fputs(fmt::format("winsim: {}\n", why).c_str(), stderr);
  return 2;
}

int usage() {
  std::fputs(std::string(k_usage).c_str(), stderr);
  return 2;
}

int report(const std::expected<void, std::string>& done) { return done ? 0 : fail(done.error()); }

fs::path self_exe() {
  std::error_code error;
  auto path = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : path;
}

// A stand-in that has not been taught any work fails loudly, so that a test never mistakes
// silence for success.
int run_stand_in(const std::string& name, const std::vector<std::string>& args) {
  std::string joined;
  for (const auto& arg : args) joined += " " + arg;
  std::fputs(fmt::format("winsim: the stand-in {} does not know the call:{}\n", name, joined).c_str(), stderr);
  return 1;
}

int run_winsim(std::vector<std::string> args) {
  std::optional<fs::path> root = sim::root();
  if (args.size() >= 2 && args[0] == "--root") {
    root = fs::path(args[1]);
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return usage();
  const std::string command = args[0];
  if (command == "init" && args.size() == 2) {
    const fs::path dir = fs::absolute(args[1]);
    return report(winsim::init_machine(dir, self_exe()));
  }
  if (command == "env") {
    if (args.size() == 2) root = fs::absolute(args[1]);
    if (!root) return fail("no machine: give DIR or set QNSIM_ROOT");
    std::fputs(winsim::environment_lines(*root).c_str(), stdout);
    return 0;
  }
  if (!root) return fail("no machine: use --root DIR or set QNSIM_ROOT");
  if (command == "set" && args.size() == 3) return report(winsim::set_fact(*root, args[1], args[2]));
  if (command == "get" && args.size() <= 2) {
    auto state = sim::read_state(*root, args.size() == 2 ? args[1] : "machine.json");
    if (!state) return fail(state.error());
    std::fputs((state->dump(2) + "\n").c_str(), stdout);
    return 0;
  }
  if (command == "reg-set" && args.size() == 5) {
    return report(winsim::set_registry_value(*root, args[1], args[2], args[3], args[4]));
  }
  if (command == "reg-delete" && (args.size() == 2 || args.size() == 3)) {
    return report(winsim::delete_registry_value(*root, args[1], args.size() == 3 ? args[2] : ""));
  }
  if (command == "run-task" && args.size() == 2) return winsim::schtasks::run_task(*root, args[1]);
  if (auto handled = winsim::run_state_command(*root, args)) return report(*handled);
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = fs::path(argv[0]).filename().string();
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (name == "powershell.exe") return winsim::powershell::run_stand_in(argv[0], args);
    if (name == "schtasks.exe") return winsim::schtasks::run_stand_in(argv[0], args);
    if (name == "sc.exe") return winsim::sc::run_stand_in(argv[0], args);
    if (name == "explorer.exe") return winsim::explorer::run_stand_in(argv[0], args);
    if (name.ends_with(".exe")) return run_stand_in(name, args);
    return run_winsim(std::move(args));
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}
