#pragma once
// The items of the check list that read only this machine: the Windows build, the processor
// architecture and administrator rights.
#include <optional>
#include <string_view>

#include "diagnostics/check_item.hpp"
#include "diagnostics/os_version.hpp"
#include "diagnostics/run_language.hpp"

namespace qn::diagnostics {

// `os`: supported from build 19041 on.
EnvCheck check_os_item(const WindowsVersion& version, RunLanguage lang);

// `arch`, from the architecture text of the run: x64, x86_64, arm64 or aarch64, exactly.
EnvCheck check_arch_item(std::string_view arch, RunLanguage lang);

// "x64" for x64 and x86_64; the text itself for arm64, "ARM64" for aarch64; none otherwise.
std::optional<std::string_view> arch_label(std::string_view arch);

// `admin`: administrator rights are welcome, not required.
EnvCheck check_admin_item(bool admin, RunLanguage lang);

}  // namespace qn::diagnostics
