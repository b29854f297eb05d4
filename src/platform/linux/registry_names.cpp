#include "registry_names.hpp"

#include "platform/ascii_case.hpp"

namespace qn::platform::sim {
namespace {

constexpr std::string_view k_current_user = "HKCU";

}  // namespace

bool same_registry_name(std::string_view a, std::string_view b) { return equals_ascii_ci(a, b); }

bool is_key_or_below(std::string_view name, std::string_view key) {
  if (name.size() < key.size() || !same_registry_name(name.substr(0, key.size()), key)) return false;
  return name.size() == key.size() || name[key.size()] == '\\';
}

std::string user_hive(std::string_view user) { return "HKU\\" + std::string(user); }

std::string stored_key_name(std::string_view key, std::string_view user) {
  if (!is_key_or_below(key, k_current_user)) return std::string(key);
  return user_hive(user) + std::string(key.substr(k_current_user.size()));
}

}  // namespace qn::platform::sim
