#pragma once
// The simulated Windows machine: a folder named by QNSIM_ROOT whose JSON files hold the
// machine's facts and state. Every access is under a lock on `.lock` in that folder, and
// every write replaces a file atomically, so the product and the stand-in programs can
// share it from several processes.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qn::platform::sim {

// The machine folder, when QNSIM_ROOT names one (set and not empty).
std::optional<std::filesystem::path> root();

// A state file's content (`machine.json`, `registry.json`, ...) read under a shared lock.
// A missing or empty file reads as an empty object; a file that is not a JSON object is an
// error, since a broken simulated machine must fail loudly.
std::expected<nlohmann::json, std::string> read_state(const std::filesystem::path& machine,
                                                      std::string_view file);

// Reads, changes and atomically rewrites a state file under the exclusive lock.
std::expected<void, std::string> update_state(const std::filesystem::path& machine,
                                              std::string_view file,
                                              const std::function<void(nlohmann::json&)>& change);

// Appends one JSON line to `journal.jsonl` under the exclusive lock.
std::expected<void, std::string> append_journal(const std::filesystem::path& machine,
                                                const nlohmann::json& entry);

// One fact of `machine.json`, or nothing when the machine, the file or the member is missing.
std::optional<nlohmann::json> machine_fact(std::string_view name);

// The simulated user a process runs as: QNSIM_USER, else the machine's `user`, else "user".
std::string current_user();
// The same for the machine in that folder.
std::string user_of(const std::filesystem::path& machine);

}  // namespace qn::platform::sim
