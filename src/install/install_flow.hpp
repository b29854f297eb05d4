#pragma once
// The one road by which a package reaches the machine: the wizard's install command, the
// headless --install run and the silent update worker all take it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"
#include "install/cached_package_cleanup.hpp"
#include "install/installed_version.hpp"

namespace qn {
class App;
}

namespace qn::install {

enum class InstallScope : std::uint8_t {
  default_scope = 0,  // the wizard's ordinary install: per user
  user = 1,           // per user, chosen explicitly
  machine = 2,        // provisioned for every account
};

struct InstallIntent {
  enum class Kind { none, first_install, update, automatic_update };
  Kind kind = Kind::none;
  std::string expected_version;  // for update and automatic_update only

  static InstallIntent none() { return {Kind::none, {}}; }
  static InstallIntent first_install() { return {Kind::first_install, {}}; }
  static InstallIntent update(std::string version) { return {Kind::update, std::move(version)}; }
  static InstallIntent automatic_update(std::string version) { return {Kind::automatic_update, std::move(version)}; }

  bool has_expected_version() const { return kind == Kind::update || kind == Kind::automatic_update; }
  std::optional<std::string> expected() const {
    return has_expected_version() ? std::optional<std::string>(expected_version) : std::nullopt;
  }
};

struct FlowResult {
  std::string version;
  bool already_current = false;  // nothing had to be installed
  bool operator==(const FlowResult&) const = default;
};

// What the caller lets the flow do on its own.
struct InstallPermissions {
  bool force_shutdown = false;  // close the running app
  bool allow_repair = false;    // repair disabled deployment services
};

// The first failure ends the flow and is returned; every refusal leaves the package and its
// side files in place.
Result<FlowResult> install_package_flow(App& app, InstallPermissions permissions, InstallScope scope,
                                        const InstallIntent& intent);

// True when the package version is already the registered one and nothing need be installed.
Result<bool> precheck_update_target(const std::optional<std::string>& registered, std::string_view package_version,
                                    bool interactive_default, const std::optional<std::string>& expected_version);

}  // namespace qn::install
