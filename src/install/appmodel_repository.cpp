#include "install/appmodel_repository.hpp"

#include "core/text_util.hpp"
#include "core/versions.hpp"
#include "install/package_full_name.hpp"
#include "install/served_package.hpp"
#include "platform/registry.hpp"

namespace qn::install {
namespace {

bool names_the_package(std::string_view subkey) {
  return subkey.size() >= k_package_name.size() && equals_ascii_ci(subkey.substr(0, k_package_name.size()), k_package_name);
}

}  // namespace

RepositoryScan scan_appmodel_repository() {
  auto subkeys = platform::enumerate_registry_subkeys(platform::Hive::current_user, k_appmodel_repository_key);
  if (!subkeys) return RepositoryScan{RepositoryScan::Kind::undetermined, {}};

  std::optional<std::string> newest;
  bool kept_any = false;
  for (const auto& name : *subkeys) {
    if (!names_the_package(name)) continue;
    kept_any = true;
    auto version = parse_package_full_name(name);
    if (!version) continue;
    // Only a strictly greater version replaces the one found first.
    if (!newest || compare_versions(*version, *newest) == std::strong_ordering::greater) newest = std::move(*version);
  }
  // A repository without any subkey is not a real user's: it tells nothing.
  if (!kept_any) {
    return RepositoryScan{subkeys->empty() ? RepositoryScan::Kind::undetermined : RepositoryScan::Kind::absent, {}};
  }
  if (!newest) return RepositoryScan{RepositoryScan::Kind::absent, {}};
  return RepositoryScan{RepositoryScan::Kind::newest, std::move(*newest)};
}

}  // namespace qn::install
