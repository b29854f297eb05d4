#pragma once
// The running processes of the simulated machine: `processes.json`.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace winsim {

struct SimProcess {
  std::uint32_t pid = 0;
  std::string image;                   // Windows-form full path; empty for System and Idle
  std::optional<std::uint32_t> session;
  bool access_denied = false;          // another account's process: its path cannot be read
  bool protected_process = false;      // Stop-Process is refused
};

nlohmann::json process_to_json(const SimProcess& process);

std::expected<std::vector<SimProcess>, std::string> list_processes(const std::filesystem::path& machine);

// Adds the process, replacing one with the same pid.
std::expected<void, std::string> add_process(const std::filesystem::path& machine, const SimProcess& process);

// Removes every process for which `ends` holds; the others stay in their order.
std::expected<void, std::string> end_processes(const std::filesystem::path& machine,
                                               const std::function<bool(const SimProcess&)>& ends);

// The file name without its extension, as Get-Process names a process.
std::string process_name(const SimProcess& process);

}  // namespace winsim
