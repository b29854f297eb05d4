#pragma once
// The caller's own log of headless runs (--log-file=): which names are accepted, opening the
// file, and the one JSON line each run appends to it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.hpp"

namespace qn::cmds {

// The value of the first argument that begins with "--log-file=" (possibly empty).
std::optional<std::string> find_log_file_arg(const std::vector<std::string>& args);

// The name rule: a last component that is there and is not "..", with an extension of "log"
// or "jsonl" in any case (a name whose only dot is its first character has none). Both
// separators of Windows paths count.
bool is_acceptable_log_path(std::string_view path);

// The name rule, then the file itself, opened for appending (FileOpen::append): the name comes
// from outside, so a link, folder or pipe planted under it is refused rather than written
// through, and a pipe without a reader does not stall the run before it has printed anything.
// The error is a failure text.
std::expected<platform::File, std::string> open_cli_log_file(std::string_view path);

// {"exit_code":…,"result":…,"time":…} and a line feed.
std::string cli_log_record(int exit_code, std::string_view result, std::uint64_t unix_seconds);

// What a refused or unopenable log file prints, whatever --json says, and its exit code.
inline constexpr std::string_view k_log_file_failure_line =
    "{\"error\":{\"code\":\"LOG_IO\",\"message\":\"Cannot open log file\"},\"exit_code\":1}\n";
inline constexpr int k_log_file_failure_exit_code = 1;

}  // namespace qn::cmds
