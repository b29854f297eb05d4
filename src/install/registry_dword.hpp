#pragma once
// DWORD values of the registry as the policy readers take them.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/registry.hpp"

namespace qn::install {

// The value when it is a REG_DWORD (little-endian) or REG_DWORD_BIG_ENDIAN of exactly four
// bytes; nothing for a missing key or value, another type or another length.
std::optional<std::uint32_t> read_optional_dword(platform::Hive hive, std::string_view key, std::string_view name);

// The same rule applied to a value already read.
std::optional<std::uint32_t> dword_of(const platform::RegValue& value);

}  // namespace qn::install
