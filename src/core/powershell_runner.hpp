#pragma once
// Running one Windows PowerShell 5.1 script as a hidden child process.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"
#include "platform/process.hpp"

namespace qn {

// Exit code and both outputs, complete.
using ProcessOutput = platform::ProcessOutput;

// %SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe when SystemRoot names a full
// path and that entry exists and is neither a folder nor a link (its own attributes); else
// the bare name powershell.exe, which the runner looks up on the absolute PATH entries.
std::filesystem::path powershell_path();

// powershell_path(), a bare name looked up on the absolute PATH entries.
std::expected<std::filesystem::path, platform::StartError> resolve_powershell_executable();

// Runs the script with -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command, no
// console window, no inherited PSModulePath and empty standard input, and waits for it
// without a time limit. Only a child that cannot be started is an error (PS_FAILED); any
// exit code is a result for the caller to judge.
Result<ProcessOutput> run_powershell(std::string_view script);

// The script's standard output as UTF-8 (invalid bytes replaced), trimmed; the exit code is
// not examined.
Result<std::string> run_powershell_text(std::string_view script);

}  // namespace qn
