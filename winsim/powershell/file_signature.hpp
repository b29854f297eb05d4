#pragma once
// The Authenticode signature of a file as the simulated machine judges it: the CMS signature of
// a package, or the one appended to an executable (exe_signature.hpp), checked for real against
// the machine's trusted roots (trusted_roots.json).
#include <expected>
#include <filesystem>
#include <string_view>

#include "msix_signature.hpp"
#include "script_table.hpp"

namespace winsim::powershell {

// Status, subject, issuer and thumbprint as Get-AuthenticodeSignature reports them. A path
// that does not exist fails as the cmdlet fails; anything but a regular file (this machine's
// pipes and devices, which Windows does not have) is refused loudly rather than opened.
std::expected<qn::world::SignatureCheck, ScriptReply> read_file_signature(const std::filesystem::path& machine,
                                                                          std::string_view script_name,
                                                                          std::string_view cmdlet,
                                                                          const std::filesystem::path& file);

// The same for a path given to the cmdlet's -LiteralPath, where an empty text fails at binding.
std::expected<qn::world::SignatureCheck, ScriptReply> read_literal_path_signature(const std::filesystem::path& machine,
                                                                                  std::string_view script_name,
                                                                                  std::string_view cmdlet,
                                                                                  const std::string& path);

}  // namespace winsim::powershell
