#pragma once
// The Windows services of the simulated machine. As on Windows, a service is its key
// HKLM\SYSTEM\CurrentControlSet\Services\<name> in registry.json, whose DWORD `Start` is its
// start type (0 boot, 1 system, 2 automatic, 3 manual, 4 disabled); `services.json` adds
// what the registry does not hold, the run state ("running" or "stopped").
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace winsim {

std::string service_registry_key(std::string_view service);

// sc.exe's names of the start types: boot, system, auto, demand, disabled.
std::optional<std::uint32_t> start_type_value(std::string_view name);

// Creates or changes the service: its start type and, when given, its run state.
std::expected<void, std::string> set_service(const std::filesystem::path& machine, std::string_view service,
                                             std::uint32_t start, std::string_view state);

// Removes the service's key (with its subkeys) and its run state; the name's case does not matter.
std::expected<void, std::string> delete_service(const std::filesystem::path& machine, std::string_view service);

}  // namespace winsim
