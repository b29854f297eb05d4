#pragma once
// Reading values of the Windows registry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qn::platform {

enum class Hive { current_user, local_machine };

enum class RegType { sz, expand_sz, multi_sz, dword, qword, binary };

struct RegValue {
  RegType type = RegType::sz;
  // Text of sz/expand_sz; for multi_sz the raw text with its NUL separators and
  // terminators kept, as the UTF-16 data holds them (converted to UTF-8).
  std::string text;
  // Value of dword/qword.
  std::uint64_t number = 0;
};

// Whether the key can be opened for reading.
bool registry_key_exists(Hive hive, std::string_view key);

// The value, or nothing when the key does not open or the value is missing.
std::optional<RegValue> read_registry_value(Hive hive, std::string_view key, std::string_view name);

}  // namespace qn::platform
