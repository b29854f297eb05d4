#pragma once
// How registry.json names the simulated machine's keys. HKEY_LOCAL_MACHINE's keys are
// "HKLM\...", shared by every account; each user's own hive is "HKU\<user>\..." (as
// HKEY_USERS holds them), and HKEY_CURRENT_USER is the hive of the user a process runs as.
// Names compare without regard to ASCII case, as Windows compares them.
#include <string>
#include <string_view>

namespace qn::platform::sim {

bool same_registry_name(std::string_view a, std::string_view b);

// Whether the stored key `name` is `key` itself or a key below it.
bool is_key_or_below(std::string_view name, std::string_view key);

// "HKU\<user>": the root of the user's own hive.
std::string user_hive(std::string_view user);

// A key written from a process's view ("HKCU\...", "HKLM\...") as registry.json names it for
// that user: HKCU becomes the user's hive, anything else stays as written.
std::string stored_key_name(std::string_view key, std::string_view user);

}  // namespace qn::platform::sim
