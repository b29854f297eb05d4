#pragma once
// Facts of the machine the assistant runs on.
#include <cstdint>
#include <optional>

namespace qn::platform {

// IMAGE_FILE_MACHINE_* values as IsWow64Process2 reports the native machine.
inline constexpr std::uint16_t k_machine_amd64 = 0x8664;
inline constexpr std::uint16_t k_machine_arm64 = 0xAA64;

// The native processor of the machine, or nothing when the query is not answered.
std::optional<std::uint16_t> native_machine();

// True when the process runs with administrator rights (IsUserAnAdmin).
bool is_user_an_admin();

}  // namespace qn::platform
