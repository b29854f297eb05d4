#pragma once
// Processor architectures: the package names x64 and arm64, and the processor's own.
#include <optional>
#include <string_view>

#include "core/cmd_error.hpp"

namespace qn {

enum class Arch { x64, arm64 };

// "x64" or "arm64".
std::string_view arch_name(Arch arch);

// x64/x86_64 give x64, arm64/aarch64 give arm64, exactly and case-sensitively; no text means
// this machine's processor. Anything else is BAD_ARCH.
Result<Arch> parse_arch(std::optional<std::string_view> text);

// "x86_64" or "aarch64"; never fails.
std::string_view detect_cpu_arch();

}  // namespace qn
