#include "file_signature.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include "exe_signature.hpp"
#include "trusted_roots.hpp"

namespace winsim::powershell {
namespace {

// "Get-AuthenticodeSignature" is implemented by GetAuthenticodeSignatureCommand.
std::string command_class(std::string_view cmdlet) {
  std::string name(cmdlet);
  std::erase(name, '-');
  return "Microsoft.PowerShell.Commands." + name + "Command";
}

}  // namespace

std::expected<qn::world::SignatureCheck, ScriptReply> read_file_signature(const std::filesystem::path& machine,
                                                                          std::string_view script_name,
                                                                          std::string_view cmdlet,
                                                                          const std::filesystem::path& file) {
  struct stat facts {};
  if (file.empty() || ::stat(file.c_str(), &facts) != 0) {
    return std::unexpected(ScriptReply{
        1, "",
        ps_line(fmt::format("{} : Cannot find path '{}' because it does not exist.", cmdlet, file.string())) +
            ps_line(fmt::format("    + CategoryInfo          : ObjectNotFound: ({}:String) [{}], ItemNotFoundException",
                                file.string(), cmdlet)) +
            ps_line(fmt::format("    + FullyQualifiedErrorId : FileNotFound,{}", command_class(cmdlet)))});
  }
  if (!S_ISREG(facts.st_mode)) {
    return std::unexpected(script_misfit(script_name, fmt::format("its path {} is not a regular file", file.string())));
  }
  auto roots = qn::world::load_trusted_roots(machine);
  if (!roots) return std::unexpected(script_misfit(script_name, "the trusted roots cannot be read: " + roots.error()));
  std::vector<X509*> trusted;
  for (const auto& root : *roots) trusted.push_back(root.get());
  // Windows tells a program from a package by its content, and so does the stand-in.
  if (qn::world::looks_like_executable(file)) return qn::world::check_executable_signature(file, trusted);
  return qn::world::check_msix_signature(file, trusted);
}

std::expected<qn::world::SignatureCheck, ScriptReply> read_literal_path_signature(const std::filesystem::path& machine,
                                                                                  std::string_view script_name,
                                                                                  std::string_view cmdlet,
                                                                                  const std::string& path) {
  if (path.empty()) {
    return std::unexpected(ps_error(
        fmt::format("{} : Cannot bind argument to parameter 'LiteralPath' because it is an empty string.", cmdlet)));
  }
  return read_file_signature(machine, script_name, cmdlet, path);
}

}  // namespace winsim::powershell
