#pragma once
// One item of the environment check list, and its two JSON forms.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qn::diagnostics {

inline constexpr std::string_view k_status_ok = "ok";
inline constexpr std::string_view k_status_warn = "warn";
inline constexpr std::string_view k_status_fail = "fail";

struct EnvCheck {
  std::string_view id;
  std::string_view title;
  std::string detail;
  std::string_view status;  // ok, warn or fail

  bool operator==(const EnvCheck&) const = default;
};

// {id, title, detail, status} in that order: the check_env result.
nlohmann::ordered_json env_check_json(const EnvCheck& check);
nlohmann::ordered_json env_checks_json(const std::vector<EnvCheck>& checks);

// The same members sorted (detail, id, status, title), as the diagnostics report holds them.
nlohmann::json env_check_report_json(const EnvCheck& check);

bool has_failed_check(const std::vector<EnvCheck>& checks);

}  // namespace qn::diagnostics
