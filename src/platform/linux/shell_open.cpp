#include "platform/shell_open.hpp"

#include <cerrno>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/env.hpp"
#include "platform/process.hpp"
#include "sim_store.hpp"

namespace qn::platform {
namespace {

// On the simulated machine the shell is the journal: tests and the demo read what would have
// been opened, and no browser starts on the developer's desktop.
std::intptr_t journal_shell_open(const std::filesystem::path& machine, std::string_view verb,
                                std::string_view target) {
  const nlohmann::json entry = {
      {"program", "shell-open"},
      {"verb", std::string(verb)},
      {"target", std::string(target)},
      {"show", "SW_SHOWNORMAL"},
      {"pid", current_process_id()},
  };
  return sim::append_journal(machine, entry) ? k_shell_open_started : k_shell_open_access_denied;
}

std::intptr_t desktop_open(std::string_view target) {
  auto opener = find_program_on_path("xdg-open");
  if (!opener) return k_shell_open_not_found;
  auto started = start_detached(ProcessLaunch{*opener, {std::string(target)}, {}});
  if (!started) return started.error().os_code == ENOENT ? k_shell_open_not_found : k_shell_open_access_denied;
  return k_shell_open_started;
}

}  // namespace

std::intptr_t shell_open(std::string_view target) {
  if (auto machine = sim::root()) return journal_shell_open(*machine, "open", target);
  return desktop_open(target);
}

// The desktop's opener shows a folder in the file manager, which is what "explore" means.
std::intptr_t shell_explore(std::string_view folder) {
  if (auto machine = sim::root()) return journal_shell_open(*machine, "explore", folder);
  // The opener must never read a relative folder such as "-x" as an option of its own.
  std::error_code error;
  const auto absolute = std::filesystem::absolute(std::filesystem::path(folder), error);
  if (error) return k_shell_open_not_found;
  return desktop_open(absolute.string());
}

}  // namespace qn::platform
