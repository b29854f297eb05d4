#pragma once
// The arguments that hand an interrupted action over to an elevated copy of the assistant.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::install {

enum class ResumeAction { install, install_force, uninstall, uninstall_data };

// `install`, `install-force`, `uninstall` or `uninstall-data`, exactly.
std::optional<ResumeAction> parse_resume_action(std::string_view text);
std::string_view resume_action_name(ResumeAction action);

// "--resume-first-install".
std::string_view resume_first_install_arg();

struct ResumeArgsInput {
  ResumeAction action = ResumeAction::install;
  std::filesystem::path pkg_dir;
  std::string data_dir;  // left out when empty
  std::optional<std::filesystem::path> local_msix;
  std::optional<std::string> expected_update;
  bool first_install = false;
};

// --resume=, --pkg-dir=, --data-dir= (when not empty) and, for the two install actions only,
// the first of --local-msix=, --resume-update= and --resume-first-install that applies.
std::vector<std::string> build_resume_args(const ResumeArgsInput& input);

// The same from what this process knows: the package directory in effect (its failure is
// the result), the data-directory override or else this user's LOCALAPPDATA, and the chosen
// local package.
Result<std::vector<std::string>> collect_resume_args(App& app, ResumeAction action,
                                                     std::optional<std::string> expected_update, bool first_install);

}  // namespace qn::install
