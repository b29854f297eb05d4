#include "diagnostics/os_version.hpp"

#include <fmt/format.h>

#include "core/text_util.hpp"
#include "install/build_gate.hpp"
#include "install/decimal_u32.hpp"
#include "platform/registry.hpp"

namespace qn::diagnostics {
namespace {

constexpr std::uint32_t k_first_windows_11_build = 22000;

std::optional<std::string> read_text_value(std::string_view name) {
  auto value = platform::read_registry_value(platform::Hive::local_machine, install::k_windows_version_key, name);
  if (!value || (value->type != platform::RegType::sz && value->type != platform::RegType::expand_sz)) {
    return std::nullopt;
  }
  return value->text;
}

}  // namespace

WindowsVersion read_windows_version() {
  WindowsVersion version;
  if (!platform::registry_key_exists(platform::Hive::local_machine, install::k_windows_version_key)) return version;
  if (auto text = read_text_value("CurrentBuildNumber")) {
    if (auto build = install::parse_u32_decimal(trim_ws(*text)); build && *build != 0) version.build = build;
  }
  if (auto display = read_text_value("DisplayVersion")) version.display_version = std::string(trim_ws(*display));
  return version;
}

std::string_view windows_release_name(std::uint32_t build) {
  return build >= k_first_windows_11_build ? "Windows 11" : "Windows 10";
}

std::string display_version_suffix(const WindowsVersion& version) {
  return version.display_version ? " " + *version.display_version : std::string();
}

std::string describe_os_version() {
  const WindowsVersion version = read_windows_version();
  if (!version.build) return "Windows (unknown build)";
  return fmt::format("{}{} (Build {})", windows_release_name(*version.build), display_version_suffix(version),
                     *version.build);
}

}  // namespace qn::diagnostics
