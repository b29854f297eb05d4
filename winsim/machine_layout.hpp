#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace winsim {

// The user every fresh machine has.
inline constexpr std::string_view k_default_user = "user";

// Lays out a fresh machine in `root`: its facts, an empty registry with the defaults of a
// supported Windows, the system folders with the stand-in programs, and a user profile.
std::expected<void, std::string> init_machine(const std::filesystem::path& root,
                                              const std::filesystem::path& self_exe);

// Sets one fact of machine.json; the value is read as JSON when it parses, else as text.
std::expected<void, std::string> set_fact(const std::filesystem::path& root, std::string_view key,
                                          std::string_view value);

// The shell lines that point a process at the machine (SystemRoot, LOCALAPPDATA, ...).
std::string environment_lines(const std::filesystem::path& root);

}  // namespace winsim
