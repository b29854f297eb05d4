#pragma once
// The install history (newest first, at most 30 entries) and the last-result members beside
// it in the settings.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace qn {

class App;

inline constexpr std::size_t k_history_limit = 30;

struct HistoryEntry {
  std::string source;  // check, download, verify, install, uninstall or scheduled
  std::string status;  // failed, installed, provisioned, or an update-check result
  std::optional<std::string> version;
  std::optional<std::string> code;  // the CmdError code of a failure
  std::uint64_t time = 0;           // seconds since 1970-01-01 UTC
};

// The entry as the settings keep it; an unknown version or code is null.
nlohmann::json serialize_history_entry(const HistoryEntry& entry);

// Stores a new entry and the matching last-result members in one save. Best effort: when the
// save fails the entry is lost without a report.
void record_history(App& app, std::string_view source, std::string_view status,
                    std::optional<std::string> version, std::optional<std::string> code);

// A stored element that reads as an entry: texts `source` and `status`, a non-negative
// integer `time`, and `code` and `version` each missing, null or a text.
bool is_valid_history_entry(const nlohmann::json& element);

// The valid entries of a stored `history` array in array order; nothing when it is no array.
std::vector<nlohmann::json> filter_history(const nlohmann::json& history);

}  // namespace qn
