#include "registered_packages.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "script_form.hpp"
#include "sim_store.hpp"
#include "system_version.hpp"

namespace winsim::powershell {
std::expected<std::optional<AppxPackage>, ScriptReply> newest_registration(const std::filesystem::path& machine,
                                                                          std::string_view script_name,
                                                                          std::string_view name_pattern,
                                                                          std::string_view family) {
  auto packages = user_packages(machine, qn::platform::sim::current_user());
  if (!packages) return std::unexpected(script_misfit(script_name, packages.error()));

  std::optional<AppxPackage> newest;
  SystemVersion newest_version;
  for (auto& package : *packages) {
    auto named = ps_like(package.name, name_pattern);
    if (!named) return std::unexpected(script_misfit(script_name, named.error()));
    if (!*named || !equals_ascii_ci(package.family_name, family)) continue;
    auto version = as_system_version(package.version);
    if (!version) return std::unexpected(ps_error(fmt::format("Sort-Object : {}", version_conversion_error(package.version))));
    if (!newest || *version > newest_version) {
      newest = std::move(package);
      newest_version = std::move(*version);
    }
  }
  return newest;
}

}  // namespace winsim::powershell
