#pragma once
// The file and process steps of the hand-over script as .NET and the cmdlets carry them out on
// Windows: Get-FileHash, version information, [IO.File]::Replace, Get-Process with
// WaitForExit, and the start of a copy that the script watches.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace winsim::powershell {

// The waits of the script; QNSIM_HANDOVER_EXIT_WAIT_MS and QNSIM_HANDOVER_READY_WAIT_MS shorten
// them for tests (only this stand-in reads them).
std::chrono::milliseconds old_process_wait();
std::chrono::milliseconds ready_wait();

// Get-FileHash -Algorithm SHA256: upper-case hex, or the cmdlet's failure text.
std::expected<std::string, std::string> file_hash_upper(const std::filesystem::path& file);

// Whether the process ended within the limit; a process that is gone already has ended.
bool wait_for_process_end(pid_t pid, std::chrono::milliseconds limit);

// [IO.File]::Replace(source, destination, backup): the destination's content moves to the
// backup and the source takes its place with the destination's attributes. A destination that a live process runs from is
// refused with the sharing violation, as Windows refuses replacing an image in use.
std::expected<void, std::string> replace_file(const std::filesystem::path& source,
                                              const std::filesystem::path& destination,
                                              const std::filesystem::path& backup);

// A started copy the script watches.
struct WatchedProcess {
  pid_t pid = -1;
  bool has_exited();
};

// Starts the program directly (not through the shell) with our environment plus `extra`.
std::expected<WatchedProcess, std::string> start_watched(const std::filesystem::path& program,
                                                         const std::vector<std::pair<std::string, std::string>>& extra);

// Start-Process: started on its own and never waited for.
std::expected<void, std::string> start_process(const std::filesystem::path& program, const std::vector<std::string>& args);

// A new GUID as 32 lower-case hex digits.
std::string new_guid_text();

}  // namespace winsim::powershell
