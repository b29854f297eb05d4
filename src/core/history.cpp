#include "core/history.hpp"

#include <nlohmann/json.hpp>

#include "core/json_document.hpp"
#include "core/settings_store.hpp"
#include "core/unix_time.hpp"

namespace qn {
namespace {

bool is_text_member(const nlohmann::json& object, std::string_view name) {
  auto it = object.find(name);
  return it != object.end() && it->is_string();
}

bool is_optional_text_member(const nlohmann::json& object, std::string_view name) {
  auto it = object.find(name);
  return it == object.end() || it->is_null() || it->is_string();
}

nlohmann::json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// The new entry first, then the old valid ones, so that the array never passes the limit.
nlohmann::json history_with(const nlohmann::json& entry, const nlohmann::json& old_history) {
  nlohmann::json history = nlohmann::json::array();
  history.push_back(entry);
  for (auto& old : filter_history(old_history)) {
    if (history.size() >= k_history_limit) break;
    history.push_back(std::move(old));
  }
  return history;
}

void apply_entry(nlohmann::json& settings, const HistoryEntry& entry, const nlohmann::json& value) {
  const nlohmann::json old_history = settings.contains("history") ? settings.at("history") : nlohmann::json();
  settings["history"] = history_with(value, old_history);
  if (entry.source == "scheduled" || entry.source == "check") settings["last_check"] = entry.time;
  if (entry.status == "installed") {
    settings["last_install"] = entry.time;
    settings["last_scope"] = "user";
  } else if (entry.status == "provisioned") {
    settings["last_provision"] = entry.time;
    settings["last_scope"] = "machine";
  } else if (entry.status == "failed") {
    settings["last_failure"] = nlohmann::json{{"stage", entry.source}, {"code", optional_text(entry.code)}};
  }
}

}  // namespace

nlohmann::json serialize_history_entry(const HistoryEntry& entry) {
  nlohmann::json value = nlohmann::json::object();
  value["source"] = entry.source;
  value["status"] = entry.status;
  value["version"] = optional_text(entry.version);
  value["code"] = optional_text(entry.code);
  value["time"] = entry.time;
  return value;
}

bool is_valid_history_entry(const nlohmann::json& element) {
  if (!element.is_object()) return false;
  auto time = element.find("time");
  return is_text_member(element, "source") && is_text_member(element, "status") && time != element.end() &&
         is_non_negative_integer(*time) && is_optional_text_member(element, "code") &&
         is_optional_text_member(element, "version");
}

std::vector<nlohmann::json> filter_history(const nlohmann::json& history) {
  std::vector<nlohmann::json> entries;
  if (!history.is_array()) return entries;
  for (const auto& element : history) {
    if (is_valid_history_entry(element)) entries.push_back(element);
  }
  return entries;
}

void record_history(App& app, std::string_view source, std::string_view status,
                    std::optional<std::string> version, std::optional<std::string> code) {
  const HistoryEntry entry{std::string(source), std::string(status), std::move(version), std::move(code),
                           unix_time_now()};
  const nlohmann::json value = serialize_history_entry(entry);
  (void)update_settings(app, [&](nlohmann::json& settings) { apply_entry(settings, entry, value); });
}

}  // namespace qn
