#include "platform/registry.hpp"

#include <algorithm>
#include <functional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/ascii_case.hpp"
#include "platform/system_facts.hpp"
#include "registry_names.hpp"
#include "sim_store.hpp"

namespace qn::platform {
namespace {

using nlohmann::json;

constexpr std::string_view k_registry_file = "registry.json";
// A key object holding this member with the text "denied" cannot be opened at all, as a
// key whose access list shuts the user out.
constexpr std::string_view k_access_member = "@access";

constexpr int k_error_invalid_function = 1;
constexpr int k_error_badkey = 1010;
constexpr int k_error_cantwrite = 1013;

// The simulated machine is a Windows machine, so its failures carry Windows' own words.
std::string windows_message(int code) {
  switch (code) {
    case k_error_invalid_function: return "Incorrect function.";
    case k_error_file_not_found: return "The system cannot find the file specified.";
    case k_error_access_denied: return "Access is denied.";
    case k_error_badkey: return "The configuration registry key is invalid.";
    case k_error_cantwrite: return "Unable to write to the configuration registry key.";
    default: return "Unknown error.";
  }
}

RegistryError registry_error(int code) { return RegistryError{code, fmt::format("{} (os error {})", windows_message(code), code)}; }


using sim::same_registry_name;


// HKEY_CURRENT_USER is the own hive of the user this process runs as.
std::string full_key(Hive hive, std::string_view key) {
  if (hive == Hive::local_machine) return "HKLM\\" + std::string(key);
  return sim::user_hive(sim::current_user()) + "\\" + std::string(key);
}

// The name of the direct subkey of `parent` that `name` lies in, or empty text.
std::string_view child_of(std::string_view name, std::string_view parent) {
  if (name.size() <= parent.size() + 1 || name[parent.size()] != '\\' || !same_registry_name(name.substr(0, parent.size()), parent)) {
    return {};
  }
  std::string_view rest = name.substr(parent.size() + 1);
  return rest.substr(0, rest.find('\\'));
}

bool is_denied(const json& values) {
  auto it = values.find(k_access_member);
  return it != values.end() && it->is_string() && it->get<std::string>() == "denied";
}

// The registry keeps a key that only has subkeys too, so a key exists when it is named or
// when a key below it is.
struct KeyLookup {
  const json* values = nullptr;  // the key's own object, when it is named
  std::string stored_name;       // its spelling in the file
  bool exists = false;
};

KeyLookup look_up(const json& registry, const std::string& wanted) {
  KeyLookup found;
  for (auto& [name, values] : registry.items()) {
    if (same_registry_name(name, wanted) && values.is_object()) {
      found.values = &values;
      found.stored_name = name;
      found.exists = true;
    } else if (!child_of(name, wanted).empty()) {
      found.exists = true;
    }
  }
  return found;
}

std::expected<json, RegistryError> read_registry() {
  auto machine = sim::root();
  if (!machine) return std::unexpected(registry_error(k_error_file_not_found));
  auto registry = sim::read_state(*machine, k_registry_file);
  if (!registry) return std::unexpected(registry_error(k_error_badkey));
  return std::move(*registry);
}

std::expected<void, RegistryError> check_open(const KeyLookup& key) {
  if (!key.exists) return std::unexpected(registry_error(k_error_file_not_found));
  if (key.values != nullptr && is_denied(*key.values)) return std::unexpected(registry_error(k_error_access_denied));
  return {};
}

std::optional<RegType> parse_type(const std::string& name) {
  if (name == "REG_SZ") return RegType::sz;
  if (name == "REG_EXPAND_SZ") return RegType::expand_sz;
  if (name == "REG_MULTI_SZ") return RegType::multi_sz;
  if (name == "REG_DWORD") return RegType::dword;
  if (name == "REG_DWORD_BIG_ENDIAN") return RegType::dword_big_endian;
  if (name == "REG_QWORD") return RegType::qword;
  if (name == "REG_BINARY") return RegType::binary;
  return std::nullopt;
}

std::string little_endian(std::uint64_t number, int width) {
  std::string bytes;
  for (int i = 0; i < width; ++i) bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
  return bytes;
}

std::optional<std::string> decode_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      c = ascii_lower(c);
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// A value's data as the registry would hold it: derived from its number, or the bytes given
// in "hex", which lets a machine hold a value of a length its type does not have.
std::optional<RegValue> decode_value(const json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto type = entry.contains("type") && entry["type"].is_string() ? parse_type(entry["type"].get<std::string>())
                                                                 : std::nullopt;
  if (!type) return std::nullopt;
  RegValue value;
  value.type = *type;
  const auto& data = entry.contains("data") ? entry["data"] : json();
  if (data.is_string()) value.text = data.get<std::string>();
  if (data.is_number_unsigned()) value.number = data.get<std::uint64_t>();
  if (entry.contains("hex") && entry["hex"].is_string()) {
    auto bytes = decode_hex(entry["hex"].get<std::string>());
    if (!bytes) return std::nullopt;
    value.bytes = std::move(*bytes);
  } else if (value.type == RegType::dword) {
    value.bytes = little_endian(value.number, 4);
  } else if (value.type == RegType::dword_big_endian) {
    value.bytes = little_endian(value.number, 4);
    std::reverse(value.bytes.begin(), value.bytes.end());
  } else if (value.type == RegType::qword) {
    value.bytes = little_endian(value.number, 8);
  }
  return value;
}

// Writes under the machine's lock. `change` sees the registry and returns the failure that
// stops the write, if any; a refused write leaves the file as it was.
std::expected<void, RegistryError> change_registry(
    Hive hive, const std::function<std::expected<void, RegistryError>(json&)>& change) {
  auto machine = sim::root();
  if (!machine) return std::unexpected(registry_error(k_error_invalid_function));
  // HKEY_LOCAL_MACHINE is writable by administrators only; the user's own hive by the user.
  if (hive == Hive::local_machine && !is_user_an_admin()) return std::unexpected(registry_error(k_error_access_denied));
  std::expected<void, RegistryError> outcome;
  json before;
  auto written = sim::update_state(*machine, k_registry_file, [&](json& registry) {
    before = registry;
    outcome = change(registry);
    if (!outcome) registry = before;
  });
  if (!written) return std::unexpected(registry_error(k_error_cantwrite));
  return outcome;
}

}  // namespace

bool registry_key_exists(Hive hive, std::string_view key) { return open_registry_key(hive, key).has_value(); }

std::expected<void, RegistryError> open_registry_key(Hive hive, std::string_view key) {
  auto registry = read_registry();
  if (!registry) return std::unexpected(registry.error());
  return check_open(look_up(*registry, full_key(hive, key)));
}

std::optional<RegValue> read_registry_value(Hive hive, std::string_view key, std::string_view name) {
  auto registry = read_registry();
  if (!registry) return std::nullopt;
  const KeyLookup found = look_up(*registry, full_key(hive, key));
  if (!check_open(found) || found.values == nullptr) return std::nullopt;
  for (auto& [value_name, entry] : found.values->items()) {
    if (same_registry_name(value_name, name) && entry.is_object()) return decode_value(entry);
  }
  return std::nullopt;
}

std::expected<std::vector<std::string>, RegistryError> enumerate_registry_subkeys(Hive hive, std::string_view key) {
  auto registry = read_registry();
  if (!registry) return std::unexpected(registry.error());
  const std::string wanted = full_key(hive, key);
  if (auto opened = check_open(look_up(*registry, wanted)); !opened) return std::unexpected(opened.error());
  std::vector<std::string> names;
  for (auto& [name, values] : registry->items()) {
    const std::string_view child = child_of(name, wanted);
    if (child.empty()) continue;
    const bool known = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return same_registry_name(n, child); });
    if (!known) names.emplace_back(child);
  }
  std::sort(names.begin(), names.end(), less_ascii_ci);
  return names;
}

std::expected<void, RegistryError> create_registry_key(Hive hive, std::string_view key) {
  const std::string wanted = full_key(hive, key);
  return change_registry(hive, [&](json& registry) -> std::expected<void, RegistryError> {
    const KeyLookup found = look_up(registry, wanted);
    if (found.values != nullptr && is_denied(*found.values)) return std::unexpected(registry_error(k_error_access_denied));
    if (found.values == nullptr) registry[wanted] = json::object();
    return {};
  });
}

std::expected<void, RegistryError> set_registry_dword(Hive hive, std::string_view key, std::string_view name,
                                                      std::uint32_t value) {
  const std::string wanted = full_key(hive, key);
  return change_registry(hive, [&](json& registry) -> std::expected<void, RegistryError> {
    const KeyLookup found = look_up(registry, wanted);
    if (auto opened = check_open(found); !opened) return opened;
    json& values = found.values != nullptr ? registry[found.stored_name] : (registry[wanted] = json::object());
    std::string stored_value_name(name);
    for (auto& [value_name, entry] : values.items()) {
      if (same_registry_name(value_name, name)) stored_value_name = value_name;
    }
    values[stored_value_name] = json{{"type", "REG_DWORD"}, {"data", value}};
    return {};
  });
}

}  // namespace qn::platform
