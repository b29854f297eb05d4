#include "install/resume_args.hpp"

#include <fmt/format.h>

#include "core/pkg_dir.hpp"
#include "core/run_paths.hpp"
#include "core/try.hpp"
#include "platform/env.hpp"

namespace qn::install {
namespace {

bool installs(ResumeAction action) { return action == ResumeAction::install || action == ResumeAction::install_force; }

}  // namespace

std::optional<ResumeAction> parse_resume_action(std::string_view text) {
  if (text == "install") return ResumeAction::install;
  if (text == "install-force") return ResumeAction::install_force;
  if (text == "uninstall") return ResumeAction::uninstall;
  if (text == "uninstall-data") return ResumeAction::uninstall_data;
  return std::nullopt;
}

std::string_view resume_action_name(ResumeAction action) {
  switch (action) {
    case ResumeAction::install:
      return "install";
    case ResumeAction::install_force:
      return "install-force";
    case ResumeAction::uninstall:
      return "uninstall";
    case ResumeAction::uninstall_data:
      return "uninstall-data";
  }
  return "install";
}

std::string_view resume_first_install_arg() { return "--resume-first-install"; }

std::vector<std::string> build_resume_args(const ResumeArgsInput& input) {
  std::vector<std::string> args{fmt::format("--resume={}", resume_action_name(input.action)),
                                fmt::format("--pkg-dir={}", input.pkg_dir.string())};
  if (!input.data_dir.empty()) args.push_back(fmt::format("--data-dir={}", input.data_dir));
  if (!installs(input.action)) return args;
  if (input.local_msix) {
    args.push_back(fmt::format("--local-msix={}", input.local_msix->string()));
  } else if (input.expected_update) {
    args.push_back(fmt::format("--resume-update={}", *input.expected_update));
  } else if (input.first_install) {
    args.emplace_back(resume_first_install_arg());
  }
  return args;
}

Result<std::vector<std::string>> collect_resume_args(App& app, ResumeAction action,
                                                     std::optional<std::string> expected_update, bool first_install) {
  auto pkg_dir = QN_TRY(resolve_pkg_dir(app));
  // An elevated copy passes on the data directory it was given, so that a further hand-over
  // still serves the user who asked first.
  auto data_dir = read_data_dir_override(app);
  ResumeArgsInput input{
      .action = action,
      .pkg_dir = std::move(pkg_dir),
      .data_dir = data_dir ? data_dir->string() : platform::get_env("LOCALAPPDATA").value_or(""),
      .local_msix = read_local_msix(app),
      .expected_update = std::move(expected_update),
      .first_install = first_install,
  };
  return build_resume_args(input);
}

}  // namespace qn::install
