#include "upkeep/update_script_cmd.hpp"

#include <string>

#include "core/powershell_runner.hpp"

namespace qn::upkeep {

platform::ProcessLaunch build_update_script_cmd(std::string_view old_digest, const std::filesystem::path& executable,
                                                std::string_view version, std::string_view script) {
  platform::ProcessLaunch launch;
  launch.program = powershell_path();
  launch.args = {"-NoProfile", "-NonInteractive", "-Command", std::string(script)};
  launch.env_remove = {"PSModulePath", "QN_UPDATE_APPLY", "QN_UPDATE_NEW", "QN_INSTALLER_READY"};
  launch.env_set = {{"QN_UPDATE_ORIGINAL_HASH", std::string(old_digest)},
                    {"QN_UPDATE_OLD", executable.string()},
                    {"QN_UPDATE_VERSION", std::string(version)}};
  return launch;
}

}  // namespace qn::upkeep
