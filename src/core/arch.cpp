/*
 * Maps architecture names to the two package architectures and works out the processor when no
 * name is given. Detection asks for the native machine, then the registry, then settles for
 * x86_64. The names it returns are ones parse_arch accepts, so parsing without a text cannot fail.
 */
#include "core/arch.hpp"

#include <string>

#include "core/bilingual.hpp"
#include "core/text_util.hpp"
#include "platform/registry.hpp"
#include "platform/system_facts.hpp"

namespace qn {

std::string_view arch_name(Arch arch) { return arch == Arch::arm64 ? "arm64" : "x64"; }

Result<Arch> parse_arch(std::optional<std::string_view> text) {
  // Empty text is still a text: it is refused, not replaced by detection.
  const std::string_view name = text ? *text : detect_cpu_arch();
  if (name == "x64" || name == "x86_64") return Arch::x64;
  if (name == "arm64" || name == "aarch64") return Arch::arm64;
  return std::unexpected(bad_arch_error(std::string(pick({"不支持的架构", "Unsupported architecture"})), "x64 / arm64"));
}

std::string_view detect_cpu_arch() {
  // The native machine first, so that an emulated assistant still picks the native package.
  if (auto machine = platform::native_machine()) {
    if (*machine == platform::k_machine_arm64) return "aarch64";
    if (*machine == platform::k_machine_amd64) return "x86_64";
  }
  // Reached when the native machine is unknown or neither of the two above.
  auto value = platform::read_registry_value(platform::Hive::local_machine,
                                             "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                                             "PROCESSOR_ARCHITECTURE");
  if (value && (value->type == platform::RegType::sz || value->type == platform::RegType::expand_sz)) {
    // Trimming and upper-casing let " amd64 " match "AMD64".
    const std::string name = ascii_upper(trim_ws(value->text));
    if (name == "ARM64") return "aarch64";
    if (name == "AMD64") return "x86_64";
  }
  return "x86_64";
}

}  // namespace qn
