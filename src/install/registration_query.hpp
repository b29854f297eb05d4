#pragma once
// Which version of the served app is registered for the current account.
#include <optional>
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"

namespace qn::install {

// The newest registered version, or nothing when the app is not registered for this account;
// REGISTRATION_UNKNOWN when PowerShell cannot tell.
Result<std::optional<std::string>> query_registration();

// The script that prints the newest registered full name of the package, or ABSENT.
std::string registration_query_script(std::string_view package_name, std::string_view family_name);

}  // namespace qn::install
