#include "state/appx_packages.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "registry_names.hpp"
#include "sim_store.hpp"

namespace winsim {
namespace sim = qn::platform::sim;
using nlohmann::json;

namespace {

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  for (;;) {
    const auto at = text.find(separator);
    pieces.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

// The package's subkey in the user's own app model repository.
std::string repository_key_of(std::string_view user, std::string_view full_name) {
  return sim::stored_key_name(fmt::format("{}\\{}", k_repository_key, full_name), user);
}

}  // namespace

std::optional<AppxPackage> package_from_full_name(std::string_view full_name) {
  auto pieces = split(full_name, '_');
  if (pieces.size() != 5 || pieces[0].empty() || pieces[1].empty() || pieces[4].empty()) return std::nullopt;
  return AppxPackage{
      .name = pieces[0],
      .version = pieces[1],
      .architecture = pieces[2],
      .resource_id = pieces[3],
      .publisher_id = pieces[4],
      .full_name = std::string(full_name),
      .family_name = fmt::format("{}_{}", pieces[0], pieces[4]),
      .install_location = fmt::format("C:\\Program Files\\WindowsApps\\{}", full_name),
      .app_ids = {},
  };
}

nlohmann::json package_to_json(const AppxPackage& package) {
  json record = {
      {"name", package.name},
      {"version", package.version},
      {"architecture", package.architecture},
      {"resource_id", package.resource_id},
      {"publisher_id", package.publisher_id},
      {"full_name", package.full_name},
      {"family_name", package.family_name},
      {"install_location", package.install_location},
  };
  if (!package.app_ids.empty()) record["applications"] = package.app_ids;
  return record;
}

std::optional<AppxPackage> package_from_json(const json& value) {
  if (!value.is_object()) return std::nullopt;
  AppxPackage package;
  for (auto [member, field] : {
           std::pair{"name", &package.name},
           std::pair{"version", &package.version},
           std::pair{"architecture", &package.architecture},
           std::pair{"resource_id", &package.resource_id},
           std::pair{"publisher_id", &package.publisher_id},
           std::pair{"full_name", &package.full_name},
           std::pair{"family_name", &package.family_name},
           std::pair{"install_location", &package.install_location},
       }) {
    auto it = value.find(member);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    *field = it->get<std::string>();
  }
  if (auto apps = value.find("applications"); apps != value.end()) {
    if (!apps->is_array()) return std::nullopt;
    for (const auto& app : *apps) {
      if (!app.is_string()) return std::nullopt;
      package.app_ids.push_back(app.get<std::string>());
    }
  }
  return package;
}

std::expected<std::vector<AppxPackage>, std::string> user_packages(const std::filesystem::path& machine,
                                                                   std::string_view user) {
  auto state = sim::read_state(machine, "packages.json");
  if (!state) return std::unexpected(state.error());
  std::vector<AppxPackage> packages;
  auto users = state->find("users");
  if (users == state->end() || !users->is_object()) return packages;
  auto list = users->find(std::string(user));
  if (list == users->end()) return packages;
  if (!list->is_array()) return std::unexpected(fmt::format("packages.json: the packages of {} are not a list", user));
  for (const auto& item : *list) {
    auto package = package_from_json(item);
    if (!package) return std::unexpected(fmt::format("packages.json: a package of {} is not a full record", user));
    packages.push_back(std::move(*package));
  }
  return packages;
}

std::expected<void, std::string> register_package(const std::filesystem::path& machine, std::string_view user,
                                                  const AppxPackage& package) {
  auto stored = sim::update_state(machine, "packages.json", [&](json& state) {
    json& list = state["users"][std::string(user)];
    if (!list.is_array()) list = json::array();
    for (auto it = list.begin(); it != list.end();) {
      it = it->is_object() && it->value("full_name", "") == package.full_name ? list.erase(it) : it + 1;
    }
    list.push_back(package_to_json(package));
  });
  if (!stored) return stored;
  return sim::update_state(machine, "registry.json", [&](json& registry) {
    registry[repository_key_of(user, package.full_name)] =
        json{{"PackageRootFolder", {{"type", "REG_SZ"}, {"data", package.install_location}}}};
  });
}

namespace {

// Erases the picked full records of a list; the full names of those erased are appended.
void erase_picked(json& list, const std::function<bool(const AppxPackage&)>& picked, std::vector<std::string>& erased) {
  if (!list.is_array()) return;
  for (auto it = list.begin(); it != list.end();) {
    auto package = package_from_json(*it);
    if (package && picked(*package)) {
      erased.push_back(package->full_name);
      it = list.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

std::expected<std::size_t, std::string> unregister_packages(const std::filesystem::path& machine,
                                                            const std::function<bool(const AppxPackage&)>& picked) {
  std::vector<std::string> erased;
  std::vector<std::string> erased_keys;
  auto stored = sim::update_state(machine, "packages.json", [&](json& state) {
    auto users = state.find("users");
    if (users == state.end() || !users->is_object()) return;
    for (auto& [user, list] : users->items()) {
      std::vector<std::string> names;
      erase_picked(list, picked, names);
      for (const auto& full_name : names) erased_keys.push_back(repository_key_of(user, full_name));
      erased.insert(erased.end(), names.begin(), names.end());
    }
  });
  if (!stored) return std::unexpected(stored.error());
  if (erased_keys.empty()) return erased.size();
  auto keys = sim::update_state(machine, "registry.json", [&](json& registry) {
    for (const auto& key : erased_keys) registry.erase(key);
  });
  if (!keys) return std::unexpected(keys.error());
  return erased.size();
}

std::expected<std::vector<AppxPackage>, std::string> provisioned_packages(const std::filesystem::path& machine) {
  auto state = sim::read_state(machine, "packages.json");
  if (!state) return std::unexpected(state.error());
  std::vector<AppxPackage> packages;
  auto list = state->find("provisioned");
  if (list == state->end()) return packages;
  if (!list->is_array()) return std::unexpected(std::string("packages.json: the provisioned packages are not a list"));
  for (const auto& item : *list) {
    auto package = package_from_json(item);
    if (!package) return std::unexpected(std::string("packages.json: a provisioned package is not a full record"));
    packages.push_back(std::move(*package));
  }
  return packages;
}

std::expected<void, std::string> provision_package(const std::filesystem::path& machine, const AppxPackage& package) {
  return sim::update_state(machine, "packages.json", [&](json& state) {
    json& list = state["provisioned"];
    if (!list.is_array()) list = json::array();
    for (auto it = list.begin(); it != list.end();) {
      it = it->is_object() && it->value("full_name", "") == package.full_name ? list.erase(it) : it + 1;
    }
    list.push_back(package_to_json(package));
  });
}

std::expected<std::size_t, std::string> unprovision_packages(const std::filesystem::path& machine,
                                                             const std::function<bool(const AppxPackage&)>& picked) {
  std::vector<std::string> erased;
  auto stored = sim::update_state(machine, "packages.json", [&](json& state) {
    auto list = state.find("provisioned");
    if (list != state.end()) erase_picked(*list, picked, erased);
  });
  if (!stored) return std::unexpected(stored.error());
  return erased.size();
}

std::expected<void, std::string> unregister_package(const std::filesystem::path& machine, std::string_view user,
                                                    std::string_view full_name) {
  auto stored = sim::update_state(machine, "packages.json", [&](json& state) {
    auto users = state.find("users");
    if (users == state.end() || !users->is_object()) return;
    auto list = users->find(std::string(user));
    if (list == users->end() || !list->is_array()) return;
    for (auto it = list->begin(); it != list->end();) {
      it = it->is_object() && it->value("full_name", "") == full_name ? list->erase(it) : it + 1;
    }
  });
  if (!stored) return stored;
  return sim::update_state(machine, "registry.json",
                           [&](json& registry) { registry.erase(repository_key_of(user, full_name)); });
}

}  // namespace winsim
