/*
 * Takes the last failure and the last installation scope out of the settings and lets them through
 * only when they match a fixed vocabulary, so a damaged or hand-edited value becomes null instead
 * of entering the report. Both keys are in the result in every case. Types are checked before a
 * string reference is taken, because get_ref throws on a value of another type.
 */
#include "diagnostics/report_history.hpp"

#include <algorithm>
#include <array>
#include <string>

#include <nlohmann/json.hpp>

namespace qn::diagnostics {
namespace {

constexpr std::array<std::string_view, 8> k_stages = {"gui",      "cli",      "check",     "verify",
                                                       "install",  "download", "scheduled", "uninstall"};

// Error codes as the assistant records them: upper-case identifiers and HRESULTs ("0x80073CF3").
bool is_recorded_code(const std::string& code) {
  // The lower-case x is let through for the HRESULT prefix alone: "0x80073CF3" passes, while
  // "0x80073cf3" fails at its c.
  if (code.empty() || code.size() > 48) return false;
  return std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == 'x';
  });
}

nlohmann::json last_failure(const nlohmann::json& settings) {
  auto failure = settings.find("last_failure");
  if (failure == settings.end() || !failure->is_object()) return nullptr;
  auto stage = failure->find("stage");
  auto code = failure->find("code");
  if (stage == failure->end() || !stage->is_string() || code == failure->end() || !code->is_string()) return nullptr;
  const auto& stage_text = stage->get_ref<const std::string&>();
  const auto& code_text = code->get_ref<const std::string&>();
  // One unknown half drops the pair: stage "install" with code "access denied" gives null, not a
  // half-filled object.
  if (std::find(k_stages.begin(), k_stages.end(), stage_text) == k_stages.end() || !is_recorded_code(code_text)) {
    return nullptr;
  }
  // The JSON library turns a braced list of pairs that each start with a string into an object,
  // not an array.
  return {{"code", code_text}, {"stage", stage_text}};
}

nlohmann::json last_scope(const nlohmann::json& settings) {
  auto scope = settings.find("last_scope");
  if (scope == settings.end() || !scope->is_string()) return nullptr;
  const auto& text = scope->get_ref<const std::string&>();
  if (text != "user" && text != "machine") return nullptr;
  return text;
}

}  // namespace

nlohmann::json report_history(const nlohmann::json& settings) {
  if (!settings.is_object()) return {{"last_failure", nullptr}, {"last_scope", nullptr}};
  return {{"last_failure", last_failure(settings)}, {"last_scope", last_scope(settings)}};
}

}  // namespace qn::diagnostics
