#pragma once
// The diagnostic log: `installer.log` in the data directory and this session's copy in memory.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qn {

class App;

struct LogState {
  std::mutex text_mutex;
  std::string text;  // guarded by text_mutex
  std::atomic<bool> header_written{false};

  std::string snapshot() {
    std::lock_guard lock(text_mutex);
    return text;
  }
};

// The only writer of the diagnostic log; never fails.
void write_log_line(App& app, std::string_view entry);

std::optional<std::filesystem::path> installer_log_path(App& app);
std::optional<std::string> read_file_tail(const std::filesystem::path& path, std::uint64_t count);

}  // namespace qn
