/*
 * Starts a program elevated by running a short PowerShell script and turning its exit status into
 * a result. The relaunch looks up its own executable path, then hands over to the detail function,
 * which joins the arguments, builds the script and runs it. Status 0 is success, the cancelled
 * code is a refusal, and any other status is a failure carrying detail from the script's output.
 * The calling process is not ended here.
 */
#include "install/elevation.hpp"

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/powershell_runner.hpp"
#include "core/process_error_detail.hpp"
#include "core/ps_quote.hpp"
#include "core/try.hpp"
#include "install/windows_command_line.hpp"
#include "platform/process.hpp"

namespace qn::install {
namespace {

constexpr Text k_no_executable{"无法定位程序路径", "Unable to locate installer executable"};
constexpr Text k_not_granted{"未获得管理员权限", "Administrator permission was not granted"};
constexpr Text k_not_granted_hint{
    "系统权限确认窗口被取消或拒绝。点击「重试」可再次请求；如果你的账号不是管理员，请联系电脑管理员。",
    "The UAC prompt was cancelled or denied. Click Retry to try again, or contact your IT administrator if your "
    "account lacks admin rights."};
constexpr Text k_request_failed{"请求管理员权限失败", "Failed to request administrator privileges"};
constexpr std::size_t k_detail_chars = 200;

}  // namespace

std::string elevation_script(const std::filesystem::path& program, std::string_view argument_line) {
  // -ErrorAction Stop turns a failed start into a terminating error, so the catch block runs;
  // without it the script could go on to exit 0. The doubled braces are fmt's escape for literal
  // ones.
  return fmt::format("try {{ Start-Process -FilePath {} -ArgumentList {} -Verb RunAs -ErrorAction Stop; exit 0 }} "
                     "catch {{ exit 1223 }}",
                     quote_ps_single(program.string()), quote_ps_single(argument_line));
}

Result<void> relaunch_elevated(const std::vector<std::string>& args) {
  auto program = platform::own_executable_path();
  if (!program) {
    return std::unexpected(CmdError{"ELEVATE_FAILED", std::string(pick(k_no_executable)), program.error().text});
  }
  return detail::relaunch_program_elevated(*program, args);
}

namespace detail {

Result<void> relaunch_program_elevated(const std::filesystem::path& program, const std::vector<std::string>& args) {
  // A failure to run PowerShell itself returns here, before there is a status to read.
  auto output = QN_TRY(run_powershell(elevation_script(program, build_argument_line(args))));
  if (output.status == 0) return {};
  if (platform::exit_status_is(output.status, k_elevation_cancelled_exit)) {
    return std::unexpected(CmdError{"UAC_CANCELLED", std::string(pick(k_not_granted)), std::string(pick(k_not_granted_hint))});
  }
  return std::unexpected(
      CmdError{"ELEVATE_FAILED", std::string(pick(k_request_failed)), process_error_detail(output, k_detail_chars)});
}

}  // namespace detail
}  // namespace qn::install
