#pragma once
// Environment variables and the user's known folders.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qn::platform {

// The variable's value, or nothing when it is not set.
std::optional<std::string> get_env(std::string_view name);

// The user's local application-data folder (FOLDERID_LocalAppData on Windows).
// The error is a human-readable failure text.
std::expected<std::filesystem::path, std::string> local_app_data_folder();

// The process's current working folder, or empty text when it cannot be read.
std::string current_directory();

// The process id.
unsigned long current_process_id();

}  // namespace qn::platform
