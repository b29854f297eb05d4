#include "platform/registry.hpp"

#include <algorithm>
#include <cctype>

#include "sim_store.hpp"

namespace qn::platform {
namespace {

// Registry names compare without regard to ASCII case, as on Windows.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string full_key(Hive hive, std::string_view key) {
  std::string name = hive == Hive::current_user ? "HKCU\\" : "HKLM\\";
  name += key;
  return name;
}

std::optional<nlohmann::json> find_key(Hive hive, std::string_view key) {
  auto machine = sim::root();
  if (!machine) return std::nullopt;
  auto registry = sim::read_state(*machine, "registry.json");
  if (!registry) return std::nullopt;
  const std::string wanted = full_key(hive, key);
  for (auto& [name, values] : registry->items()) {
    if (same_name(name, wanted) && values.is_object()) return values;
  }
  return std::nullopt;
}

std::optional<RegType> parse_type(const std::string& name) {
  if (name == "REG_SZ") return RegType::sz;
  if (name == "REG_EXPAND_SZ") return RegType::expand_sz;
  if (name == "REG_MULTI_SZ") return RegType::multi_sz;
  if (name == "REG_DWORD") return RegType::dword;
  if (name == "REG_QWORD") return RegType::qword;
  if (name == "REG_BINARY") return RegType::binary;
  return std::nullopt;
}

}  // namespace

bool registry_key_exists(Hive hive, std::string_view key) { return find_key(hive, key).has_value(); }

std::optional<RegValue> read_registry_value(Hive hive, std::string_view key, std::string_view name) {
  auto values = find_key(hive, key);
  if (!values) return std::nullopt;
  for (auto& [value_name, entry] : values->items()) {
    if (!same_name(value_name, name) || !entry.is_object()) continue;
    auto type = entry.contains("type") && entry["type"].is_string()
                    ? parse_type(entry["type"].get<std::string>())
                    : std::nullopt;
    if (!type) return std::nullopt;
    RegValue value;
    value.type = *type;
    const auto& data = entry.contains("data") ? entry["data"] : nlohmann::json();
    if (data.is_string()) value.text = data.get<std::string>();
    if (data.is_number_unsigned()) value.number = data.get<std::uint64_t>();
    return value;
  }
  return std::nullopt;
}

}  // namespace qn::platform
