#include "core/powershell_runner.hpp"

#include "core/bilingual.hpp"
#include "core/text_util.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "platform/entry_facts.hpp"
#include "platform/env.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_bare_name = "powershell.exe";

constexpr Text k_ps_failed_message{"无法调用 Windows PowerShell", "Unable to invoke Windows PowerShell"};
constexpr Text k_ps_failed_hint{"请确认 Windows PowerShell 5.1 可用：{}", "Ensure Windows PowerShell 5.1 is available: {}"};

CmdError ps_failed(const std::string& start_failure) {
  return CmdError{"PS_FAILED", std::string(pick(k_ps_failed_message)), pick_format(k_ps_failed_hint, start_failure)};
}

// A profile, an interactive prompt or a machine policy must not change what the script does;
// the module path is rebuilt by the child, so that ours cannot lead it to other modules.
platform::ProcessLaunch powershell_launch(fs::path executable, std::string_view script) {
  return platform::ProcessLaunch{
      std::move(executable),
      {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", std::string(script)},
      {"PSModulePath"},
  };
}

}  // namespace

fs::path powershell_path() {
  const auto root = platform::get_env("SystemRoot");
  if (root && !root->empty() && fs::path(*root).is_absolute()) {
    const fs::path candidate = fs::path(*root) / "System32" / "WindowsPowerShell" / "v1.0" / k_bare_name;
    const auto kind = platform::file_kind_no_follow(candidate);
    if (kind != platform::FileKind::missing && kind != platform::FileKind::directory &&
        kind != platform::FileKind::link) {
      return candidate;
    }
  }
  return fs::path(k_bare_name);
}

// The bare name is looked up on the absolute PATH entries only: never the current folder or
// our own, where anybody who can write there could plant a powershell.exe.
std::expected<fs::path, platform::StartError> resolve_powershell_executable() {
  fs::path path = powershell_path();
  if (path.is_absolute()) return path;
  return platform::find_program_on_path(path.string());
}

Result<ProcessOutput> run_powershell(std::string_view script) {
  auto executable = resolve_powershell_executable();
  if (!executable) return std::unexpected(ps_failed(executable.error().text));
  auto output = platform::run_and_capture(powershell_launch(std::move(*executable), script));
  if (!output) return std::unexpected(ps_failed(output.error().text));
  return std::move(*output);
}

Result<std::string> run_powershell_text(std::string_view script) {
  auto output = QN_TRY(run_powershell(script));
  return std::string(trim_ws(from_utf8_lossy(output.stdout_bytes)));
}

}  // namespace qn
