#pragma once
// The Windows registry: reading values and subkeys, and the few writes the assistant makes.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qn::platform {

enum class Hive { current_user, local_machine };

enum class RegType { sz, expand_sz, multi_sz, dword, dword_big_endian, qword, binary };

struct RegValue {
  RegType type = RegType::sz;
  // Text of sz/expand_sz; for multi_sz the raw text with its NUL separators and
  // terminators kept, as the UTF-16 data holds them (converted to UTF-8).
  std::string text;
  // Value of dword/dword_big_endian/qword.
  std::uint64_t number = 0;
  // The data bytes as the registry stores them, for dword, dword_big_endian, qword and
  // binary values; a value written with a length its type does not have keeps that length.
  std::string bytes;
};

// Windows' own codes for the failures callers tell apart.
inline constexpr int k_error_file_not_found = 2;  // ERROR_FILE_NOT_FOUND: no such key
inline constexpr int k_error_access_denied = 5;   // ERROR_ACCESS_DENIED

// A failed registry call: Windows' error code and "<system message> (os error N)".
struct RegistryError {
  int code = 0;
  std::string text;
};

// Whether the key can be opened for reading.
bool registry_key_exists(Hive hive, std::string_view key);

// Opens the key for reading (KEY_READ) and closes it again: what stops a reader.
std::expected<void, RegistryError> open_registry_key(Hive hive, std::string_view key);

// The value, or nothing when the key does not open or the value is missing.
std::optional<RegValue> read_registry_value(Hive hive, std::string_view key, std::string_view name);

// The names of the key's direct subkeys, in the registry's order (ignoring case).
std::expected<std::vector<std::string>, RegistryError> enumerate_registry_subkeys(Hive hive, std::string_view key);

// Creates the key, or opens it when it exists (RegCreateKeyExW, non-volatile, KEY_ALL_ACCESS).
std::expected<void, RegistryError> create_registry_key(Hive hive, std::string_view key);

// Opens the existing key with write access and sets the value as a REG_DWORD.
std::expected<void, RegistryError> set_registry_dword(Hive hive, std::string_view key, std::string_view name,
                                                      std::uint32_t value);

}  // namespace qn::platform
