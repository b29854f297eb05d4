#pragma once
// Child processes of the assistant: started by full path, without a console window, with
// an edited copy of our environment.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qn::platform {

struct ProcessLaunch {
  // The program's full path; a bare or relative name is refused, so that no search of the
  // current or the program's own folder can pick a planted file.
  std::filesystem::path program;
  // The arguments after the program name. Each reaches the child exactly as given (the
  // Windows implementation quotes them by the command-line rules the child parses back).
  std::vector<std::string> args;
  // Variables taken out of the child's copy of our environment; names compare ignoring
  // ASCII case, as Windows names do.
  std::vector<std::string> env_remove;
  // Variables set in the child after the removals; one of our own of the same name (ignoring
  // ASCII case) gives way to it.
  std::vector<std::pair<std::string, std::string>> env_set = {};
};

// The child could not be started at all (as opposed to a child that ran and failed).
struct StartError {
  int os_code = 0;
  std::string text;  // "<system message> (os error N)" or our own reason
};

struct ProcessOutput {
  int status = 0;  // the exit code; a child ended by a signal reports 128 plus its number
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// Runs the child with empty standard input, reads standard output and standard error
// together (neither can fill up and stall the child) and waits for its end and for both
// outputs, without any time limit.
std::expected<ProcessOutput, StartError> run_and_capture(const ProcessLaunch& launch);

// Starts the child on its own, outside our session, with every standard stream on the null
// device, and does not wait for it; it may outlive us.
std::expected<void, StartError> start_detached(const ProcessLaunch& launch);

// What a child that must not inherit ours starts with, as a new logon does not.
struct FreshStart {
  std::vector<std::string> environment;  // the whole environment, "NAME=value" entries
  std::filesystem::path working_directory;
};

// The same, with that environment (less `env_remove`) and in that working folder; a folder
// that cannot be entered is a StartError.
std::expected<void, StartError> start_detached(const ProcessLaunch& launch, const FreshStart& fresh);

// The first file of that name that can be run, in the folders of PATH that are absolute.
// Relative entries are skipped, and neither the current folder nor our own folder is
// searched. Not found is a StartError with the system's not-found text.
std::expected<std::filesystem::path, StartError> find_program_on_path(std::string_view name);

// The full path of the running program's own executable file.
std::expected<std::filesystem::path, StartError> own_executable_path();

// Whether a child's exit status stands for the Windows exit code. Windows codes are 32-bit;
// where an exit status keeps only the low byte (here), that byte is what arrives, and a code
// whose low byte is 0 arrives as 1, as the simulated machine's programs exit, so that a
// failure never reads as success.
bool exit_status_is(int status, std::uint32_t windows_code);

}  // namespace qn::platform
