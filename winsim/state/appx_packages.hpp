#pragma once
// The Appx deployment of the simulated machine: `packages.json` holds the packages registered
// for each user (and those provisioned for the machine), each as the cmdlets show it.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace winsim {

struct AppxPackage {
  std::string name;
  std::string version;
  std::string architecture;
  std::string resource_id;
  std::string publisher_id;
  std::string full_name;    // name_version_architecture_resourceid_publisherid
  std::string family_name;  // name_publisherid
  std::string install_location;  // Windows form, under C:\Program Files\WindowsApps
  // The Application Ids of its manifest, in manifest order; empty for a record made without a
  // manifest (`winsim appx-register`), which stands for the served app's one application.
  std::vector<std::string> app_ids;
};

// The package a full name stands for, installed where Windows would put it; nothing when the
// text does not have the five pieces of a full name.
std::optional<AppxPackage> package_from_full_name(std::string_view full_name);

// A record's `applications` member is written only when it has app ids; read, it must be a
// list of texts when present.
nlohmann::json package_to_json(const AppxPackage& package);
std::optional<AppxPackage> package_from_json(const nlohmann::json& value);

// The packages registered for the user, in their stored order. Broken records are errors.
std::expected<std::vector<AppxPackage>, std::string> user_packages(const std::filesystem::path& machine,
                                                                   std::string_view user);

// Registers the package for the user, replacing a registration of the same full name; the
// user's own app model repository (in that user's hive) gets the package's subkey too, as
// Windows writes it.
std::expected<void, std::string> register_package(const std::filesystem::path& machine, std::string_view user,
                                                  const AppxPackage& package);

// Removes, for every user, the registrations the predicate picks (and their repository
// subkeys). Records that are not full records stay. Gives the count.
std::expected<std::size_t, std::string> unregister_packages(const std::filesystem::path& machine,
                                                            const std::function<bool(const AppxPackage&)>& picked);

// The packages provisioned for the machine (every new account gets them), in stored order.
std::expected<std::vector<AppxPackage>, std::string> provisioned_packages(const std::filesystem::path& machine);

// Provisions the package, replacing a provisioned package of the same full name.
std::expected<void, std::string> provision_package(const std::filesystem::path& machine, const AppxPackage& package);

// Removes the provisioned packages the predicate picks; gives the count.
std::expected<std::size_t, std::string> unprovision_packages(const std::filesystem::path& machine,
                                                             const std::function<bool(const AppxPackage&)>& picked);

// Removes the user's registration of that full name (and its repository subkey); nothing to
// remove is success.
std::expected<void, std::string> unregister_package(const std::filesystem::path& machine, std::string_view user,
                                                    std::string_view full_name);

// The per-user repository of packages, under HKCU (each user's own hive).
inline constexpr std::string_view k_repository_key =
    "HKCU\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppModel\\Repository\\Packages";

}  // namespace winsim
