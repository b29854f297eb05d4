/*
 * Asks the shell to show a folder and turns its numeric answer into success or an error that
 * carries the code.
 */
#include "cmds/folder_opening.hpp"

#include <nlohmann/json.hpp>

#include "core/bilingual.hpp"
#include "platform/shell_open.hpp"

namespace qn::cmds {
namespace {

constexpr Text k_open_dir_failed{"无法打开文件夹", "Unable to open folder"};
constexpr Text k_open_dir_failed_hint{"ShellExecuteW code {}", "ShellExecuteW code {}"};

}  // namespace

Result<void> open_dir_in_explorer(const std::filesystem::path& folder) {
  const std::intptr_t code = platform::shell_explore(folder.string());
  // ShellExecuteW reports success with a value above 32, so 32 itself still counts as a failure.
  if (code <= 32) {
    return std::unexpected(
        cmd_error_with_hint("OPEN_DIR_FAILED", pick(k_open_dir_failed), pick_format(k_open_dir_failed_hint, code)));
  }
  return {};
}

}  // namespace qn::cmds
