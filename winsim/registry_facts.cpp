#include "registry_facts.hpp"

#include <charconv>

#include <nlohmann/json.hpp>

#include "registry_names.hpp"
#include "sim_store.hpp"

namespace winsim {
namespace sim = qn::platform::sim;

namespace {

// "a\0b" on the command line stands for the NUL separator of a multi-string.
std::string decode_multi_sz(std::string_view data) {
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\\' && i + 1 < data.size() && data[i + 1] == '0') {
      out += '\0';
      ++i;
    } else {
      out += data[i];
    }
  }
  return out;
}

}  // namespace

std::expected<void, std::string> set_registry_value(const std::filesystem::path& root, std::string_view key,
                                                    std::string_view name, std::string_view type,
                                                    std::string_view data) {
  nlohmann::json entry = {{"type", std::string(type)}};
  if (type == "REG_DWORD" || type == "REG_DWORD_BIG_ENDIAN" || type == "REG_QWORD") {
    std::uint64_t number = 0;
    auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), number);
    if (error != std::errc() || end != data.data() + data.size()) {
      return std::unexpected("a DWORD or QWORD value must be a decimal number");
    }
    entry["data"] = number;
  } else if (type == "REG_MULTI_SZ") {
    entry["data"] = decode_multi_sz(data);
  } else if (type == "REG_SZ" || type == "REG_EXPAND_SZ") {
    entry["data"] = std::string(data);
  } else {
    return std::unexpected("unknown registry type " + std::string(type));
  }
  const std::string stored = sim::stored_key_name(key, sim::user_of(root));
  return sim::update_state(root, "registry.json", [&](nlohmann::json& registry) { registry[stored][std::string(name)] = entry; });
}

std::expected<void, std::string> delete_registry_value(const std::filesystem::path& root, std::string_view key,
                                                       std::string_view name) {
  const std::string stored = sim::stored_key_name(key, sim::user_of(root));
  return sim::update_state(root, "registry.json", [&](nlohmann::json& registry) {
    if (name.empty()) {
      registry.erase(stored);
    } else if (registry.contains(stored)) {
      registry[stored].erase(std::string(name));
    }
  });
}

}  // namespace winsim
