#pragma once
// The Authenticode signature of a package as Windows PowerShell reports it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"

namespace qn::install {

// One line of JSON printed by the signature script. A missing member is the empty text, and
// so is a null Subject or Issuer.
struct SigInfo {
  std::string status;
  std::string subject;
  std::string issuer;

  bool operator==(const SigInfo&) const = default;
};

// The whole signature script for the package: the path reaches Get-AuthenticodeSignature as
// a single-quoted -LiteralPath, so no character of it is a wildcard or ends the string.
std::string authenticode_script(const std::filesystem::path& package);

// The script's output read as a SigInfo: exactly one JSON object and nothing but white space
// after it; any other value, a member of the wrong type or no text at all is nothing.
std::optional<SigInfo> parse_sig_info(std::string_view output);

// Runs the script. Valid signatures come back; NotSigned, HashMismatch and the other states
// of Windows are BAD_SIGNATURE; a script that fails or prints nothing usable is
// VERIFY_COMPONENT_ERROR; a PowerShell that cannot start is the runner's PS_FAILED.
Result<SigInfo> check_authenticode(const std::filesystem::path& package, bool english);

// What the user is told when the system's signature check itself did not work, with the
// script's own words on one line, cut to 220 characters.
CmdError verify_component_error(std::string_view detail, bool english);

}  // namespace qn::install
