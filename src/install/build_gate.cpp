/*
 * Refuses to go on when the registry reports a Windows build below the package's minimum. Every
 * failure to get a usable number is folded into 0, which the gate lets through.
 */
#include "install/build_gate.hpp"

#include "core/bilingual.hpp"
#include "core/text_util.hpp"
#include "install/decimal_u32.hpp"
#include "platform/registry.hpp"

namespace qn::install {
namespace {

constexpr Text k_old_build_message{"Windows 系统版本过低", "Windows version is too old"};
constexpr Text k_old_build_hint{"当前系统为 Build {}，官方 Quillon 要求 Windows 10 Build {}（2004）或更高版本。",
                                "Current build is {}; official Quillon requires Windows 10 Build {} (2004) or later."};

// The build as Windows records it; 0 when it is missing or not a number.
std::uint32_t read_build_number() {
  auto value = platform::read_registry_value(platform::Hive::local_machine, k_windows_version_key, "CurrentBuildNumber");
  if (!value || (value->type != platform::RegType::sz && value->type != platform::RegType::expand_sz)) return 0;
  // The whole text has to be a number: " 19045 " is trimmed and gives 19045, while "19045.1" gives
  // 0.
  return parse_u32_decimal(trim_ws(value->text)).value_or(0);
}

}  // namespace

Result<void> require_supported_build() {
  const std::uint32_t build = read_build_number();
  // Zero needs its own test because it is also below the minimum: 19040 is refused, 19041 passes,
  // and so does 0.
  if (build == 0 || build >= k_lowest_supported_build) return {};
  return std::unexpected(CmdError{"UNSUPPORTED_OS_BUILD", std::string(pick(k_old_build_message)),
                                  pick_format(k_old_build_hint, build, k_lowest_supported_build)});
}

}  // namespace qn::install
