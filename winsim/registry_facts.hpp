#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace winsim {

// Sets a registry value: key as "HKCU\\Control Panel\\Desktop" (the hive of the machine's current
// user, QNSIM_USER or its `user`), type as REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ (entries separated by "\0" written as the two characters backslash and zero),
// REG_DWORD, REG_DWORD_BIG_ENDIAN or REG_QWORD (decimal).
std::expected<void, std::string> set_registry_value(const std::filesystem::path& root, std::string_view key,
                                                    std::string_view name, std::string_view type,
                                                    std::string_view data);

// Removes a value, or the whole key when name is empty.
std::expected<void, std::string> delete_registry_value(const std::filesystem::path& root, std::string_view key,
                                                       std::string_view name);

}  // namespace winsim
