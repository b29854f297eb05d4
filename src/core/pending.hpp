#pragma once
// The pending record: which step of the wizard the user reached, for which architecture and
// package directory, so that the next start can offer to continue.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/cmd_error.hpp"

namespace qn {

class App;

struct Pending {
  std::string arch;                 // x64 or arm64
  std::string mode;                 // quick, guided or download
  std::string phase;                // download, verify or install
  std::filesystem::path directory;  // the package directory when it was stored
  std::uint64_t time = 0;           // seconds since 1970-01-01 UTC

  bool operator==(const Pending&) const = default;
};

// Stores a new record for the current package directory and time. Best effort: nothing is
// stored when the package directory cannot be resolved or is not Unicode text, and a failed
// save is dropped.
void save_pending(App& app, std::string_view arch, std::string_view mode, std::string_view phase);

// Sets `pending` to null.
Result<void> clear_pending(App& app);

// The stored record when it is valid for the current package directory and this machine.
std::optional<Pending> read_pending(App& app, const nlohmann::json& settings);

// The valid record stored under `pending`, for that package directory; nothing otherwise.
std::optional<Pending> deserialize_pending(const nlohmann::json& settings, const std::filesystem::path& pkg_dir);

// The record as the settings keep it.
nlohmann::json serialize_pending(const Pending& pending);

// Writes the reply member `pending`: the record with its fields in declaration order, or null.
void serialize_pending_field(nlohmann::ordered_json& reply, const std::optional<Pending>& pending);

}  // namespace qn
