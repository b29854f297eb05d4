#include "diagnostics/check_item.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace qn::diagnostics {

nlohmann::ordered_json env_check_json(const EnvCheck& check) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["id"] = check.id;
  value["title"] = check.title;
  value["detail"] = check.detail;
  value["status"] = check.status;
  return value;
}

nlohmann::ordered_json env_checks_json(const std::vector<EnvCheck>& checks) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& check : checks) list.push_back(env_check_json(check));
  return list;
}

nlohmann::json env_check_report_json(const EnvCheck& check) {
  return {{"id", check.id}, {"title", check.title}, {"detail", check.detail}, {"status", check.status}};
}

bool has_failed_check(const std::vector<EnvCheck>& checks) {
  return std::any_of(checks.begin(), checks.end(), [](const EnvCheck& check) { return check.status == k_status_fail; });
}

}  // namespace qn::diagnostics
