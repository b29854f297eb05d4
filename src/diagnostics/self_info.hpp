#pragma once
// What the running copy of the assistant knows about itself: how it was installed, whether its
// own signature is valid, and, for the per-user copy the scheduled task runs, how the copy that
// made it had been installed. One PowerShell call: callers run it off the interface thread.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"
#include "core/powershell_runner.hpp"

namespace qn {
class App;
}

namespace qn::diagnostics {

struct InstallerSelfInfo {
  std::string_view kind = "unknown";       // setup, scheduled, portable, signed or unknown
  std::string_view signature = "unknown";  // valid, unsigned or unknown
  std::optional<std::string_view> task_origin;  // setup or portable, only for kind scheduled

  bool operator==(const InstallerSelfInfo&) const = default;
};

// Never fails: what cannot be learnt is "unknown".
InstallerSelfInfo read_installer_self_info(App& app);

// The same for the executable at that path (none: its path is unknown).
InstallerSelfInfo read_installer_self_info_at(App& app, const std::optional<std::filesystem::path>& executable);

// The script that prints VALID, UNSIGNED or nothing for the file.
std::string self_signature_script(const std::filesystem::path& executable);

// "valid" or "unsigned" for a run that exited with 0 and printed exactly that word; else
// "unknown".
std::string_view read_signature_answer(const Result<ProcessOutput>& run);

}  // namespace qn::diagnostics
