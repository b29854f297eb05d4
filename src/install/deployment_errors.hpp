#pragma once
// Advice for a failed Windows deployment: the HRESULT found in a cmdlet's error text becomes
// the error's code, with a short explanation and a next step in the current language.
#include <string_view>

#include "core/cmd_error.hpp"

namespace qn::install {

// The code of "a newer version is already installed"; the update pre-check and the
// provisioned-version comparison pass it as the whole text to get that record.
inline constexpr std::string_view k_newer_version_installed = "0x80073D06";

// Never fails: a text naming no known HRESULT gives INSTALL_FAILED with the text's first
// 400 characters in the hint.
CmdError map_deploy_error(std::string_view error_text);

}  // namespace qn::install
