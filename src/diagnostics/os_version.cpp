#include "diagnostics/os_version.hpp"

#include <fmt/format.h>

#include "core/text_util.hpp"
#include "install/build_gate.hpp"
#include "install/decimal_u32.hpp"
#include "platform/registry.hpp"

namespace qn {
namespace {

constexpr std::uint32_t k_first_windows_11_build = 22000;

std::optional<std::string> read_text_value(std::string_view name) {
  auto value = platform::read_registry_value(platform::Hive::local_machine, k_windows_version_key, name);
  if (!value || (value->type != platform::RegType::sz && value->type != platform::RegType::expand_sz)) {
    return std::nullopt;
  }
  return value->text;
}

}  // namespace

std::string describe_os_version() {
  if (!platform::registry_key_exists(platform::Hive::local_machine, k_windows_version_key)) {
    return "Windows (unknown build)";
  }
  const auto build_text = read_text_value("CurrentBuildNumber");
  const std::uint32_t build = build_text ? parse_u32_decimal(trim_ws(*build_text)).value_or(0) : 0;
  if (build == 0) return "Windows (unknown build)";
  const std::string_view name = build >= k_first_windows_11_build ? "Windows 11" : "Windows 10";
  std::string suffix;
  if (auto display = read_text_value("DisplayVersion")) suffix = " " + std::string(trim_ws(*display));
  return fmt::format("{}{} (Build {})", name, suffix, build);
}

}  // namespace qn
