#pragma once
// Removing the served app from the machine: close it, remove its package for every account
// with its provisioned copy, confirm, then clean up its sandbox service and, when asked, the
// app data of the user who started the assistant.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bilingual.hpp"
#include "core/cmd_error.hpp"
#include "platform/process.hpp"

namespace qn {
class App;
}

namespace qn::install {

inline constexpr Text k_uninstall_step_closing{"正在关闭 Quillon…", "Closing Quillon…"};
inline constexpr Text k_uninstall_step_removing{"正在移除应用包并核对卸载结果…", "Removing and verifying app packages…"};
inline constexpr Text k_uninstall_step_service{"清理残留服务", "Clean up sandbox service"};
inline constexpr Text k_uninstall_step_data{"清理本地应用数据", "Clean up app data"};

// The warnings of the clean-up steps, in the order they arose; a failure of closing or of
// the removal is the error (recorded in the history).
Result<std::vector<std::string>> run_uninstall_package(App& app, bool remove_data);

// Emits the step, runs its script and appends at most one warning.
void run_uninstall_step(App& app, std::vector<std::string>& warnings, std::uint8_t stage, std::string_view text,
                        std::string_view script);

// The removal script's answer: exit code 0 and one line that is REMOVED once trimmed;
// anything else is UNINSTALL_FAILED with the error detail.
Result<void> confirm_removal(const platform::ProcessOutput& output);

}  // namespace qn::install
