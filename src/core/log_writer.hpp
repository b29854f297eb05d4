#pragma once
// The diagnostic log: `installer.log` in the data directory, which outlives the process, and
// this session's copy in memory, which the log view and the diagnostics report read.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qn {

class App;

// The managed state of the log, registered by start-up.
struct LogState {
  std::mutex text_mutex;
  std::string text;  // guarded by text_mutex: this session's lines, each ended by a line feed
  std::atomic<bool> header_written{false};  // the first file write of the process has been tried

  // A copy of the session text; the lock is not held once it returns.
  std::string snapshot() {
    std::lock_guard lock(text_mutex);
    return text;
  }
};

// The session text is cut back below this once it would grow past it.
inline constexpr std::size_t k_session_text_limit = 200'000;
// A log file larger than this is cut to its tail once per process...
inline constexpr std::uint64_t k_log_file_cut_above = 1'048'576;
// ...keeping at most this many bytes of its end.
inline constexpr std::uint64_t k_log_file_kept_bytes = 262'144;

// The only writer of the diagnostic log; callable from any thread, never fails. The entry
// text starts with its area in brackets ("[download] ...") and may span lines.
void write_log_line(App& app, std::string_view entry);

// Tests only: the log clock starts again now, as in a process that has just begun.
void restart_log_clock_for_tests();

// `installer.log` in the data directory, or nothing when the data directory cannot be resolved.
std::optional<std::filesystem::path> installer_log_path(App& app);

// The file's last `count` bytes as text (ill-formed UTF-8 replaced by U+FFFD), starting at a
// line start whenever the file holds more than that; nothing when the file cannot be opened,
// measured or read, and for a link, a pipe or anything else that is not a regular file.
std::optional<std::string> read_file_tail(const std::filesystem::path& path, std::uint64_t count);

// "[{:>7.1f}s] {}": the seconds since the log clock started, then the (redacted) entry.
std::string format_log_line(double elapsed_seconds, std::string_view entry);

// The line that opens a process's part of the file, with its empty line before it.
std::string format_session_header(std::uint64_t unix_seconds, unsigned long process_id, std::string_view cpu_arch,
                                  bool admin);

// Appends the line and a line feed to the session text, then cuts the text at a line start
// once it has reached k_session_text_limit.
void append_session_line(std::string& text, std::string_view line);

}  // namespace qn
