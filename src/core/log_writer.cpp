#include "core/log_writer.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>

#include <fmt/format.h>

#include "core/app_handle.hpp"
#include "core/arch.hpp"
#include "core/redaction.hpp"
#include "core/settings_store.hpp"
#include "core/utf8.hpp"
#include "platform/env.hpp"
#include "platform/file.hpp"
#include "platform/system_facts.hpp"
#include "platform/temporary_file.hpp"

namespace qn {
namespace {

// What is kept of the session text after a cut stays below this.
constexpr std::size_t k_session_text_kept = 150'000;

using LogClock = std::chrono::steady_clock;

// The log clock: started by the first entry of the process, shared by every thread. Held as a
// count only so that tests can start it again.
std::atomic<LogClock::rep>& log_clock_start() {
  static std::atomic<LogClock::rep> started{LogClock::now().time_since_epoch().count()};
  return started;
}

double seconds_since_log_clock() {
  const LogClock::time_point started{LogClock::duration(log_clock_start().load())};
  return std::chrono::duration<double>(LogClock::now() - started).count();
}

}  // namespace

void restart_log_clock_for_tests() { log_clock_start().store(LogClock::now().time_since_epoch().count()); }

namespace {

std::uint64_t unix_seconds_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

std::string session_header_now() {
  return format_session_header(unix_seconds_now(), platform::current_process_id(), detect_cpu_arch(),
                               platform::is_user_an_admin());
}

// The last `count` bytes of an open file, from the first line start inside them unless they
// are the whole file. One byte more than asked is read so that a tail which happens to begin
// at a line start keeps its first line.
std::optional<std::string> read_tail_bytes(const platform::File& file, std::uint64_t size, std::uint64_t count) {
  const std::uint64_t window = count < UINT64_MAX ? count + 1 : count;
  const std::uint64_t offset = size > window ? size - window : 0;
  auto bytes = file.read_at(offset, static_cast<std::size_t>(std::min(window, size)));
  if (!bytes) return std::nullopt;
  if (size > window || bytes->size() > count) {
    const std::size_t line_feed = bytes->find('\n');
    bytes->erase(0, line_feed == std::string::npos ? bytes->size() : line_feed + 1);
  }
  return std::move(*bytes);
}

// Once per process: a log file above the limit keeps only its newest lines. The bytes are
// kept exactly as they were; the file is opened without following a link, and a failure
// leaves it as it is.
void cut_oversized_log(const std::filesystem::path& path) {
  std::optional<std::string> kept;
  {
    auto file = platform::open_file(path, platform::FileOpen::read);
    if (!file) return;
    auto size = file->length();
    if (!size || *size <= k_log_file_cut_above) return;
    kept = read_tail_bytes(*file, *size, k_log_file_kept_bytes);
  }
  if (kept) (void)platform::replace_file_content(path, *kept);
}

void append_to_log_file(App& app, LogState* state, std::string_view line) {
  auto path = installer_log_path(app);
  if (!path) return;
  std::string record;
  // Without a managed state there is no session to open, so the line goes in alone.
  if (state != nullptr && !state->header_written.exchange(true)) {
    cut_oversized_log(*path);
    record = session_header_now();
  }
  record += line;
  record += '\n';
  // Header and line in one write, so that concurrent writers never split them.
  (void)platform::append_record(*path, record);
}

}  // namespace

std::string format_log_line(double elapsed_seconds, std::string_view entry) {
  return fmt::format("[{:>7.1f}s] {}", elapsed_seconds, entry);
}

std::string format_session_header(std::uint64_t unix_seconds, unsigned long process_id, std::string_view cpu_arch,
                                  bool admin) {
  return fmt::format("\n===== session unix={} pid={} v1.9.1 arch={} admin={} =====\n", unix_seconds, process_id,
                     cpu_arch, admin);
}

void append_session_line(std::string& text, std::string_view line) {
  text += line;
  text += '\n';
  const std::size_t length = text.size() - 1;  // without the final line feed
  if (length < k_session_text_limit) return;
  // One cut deep enough to last, rather than trimming a line per entry.
  const std::size_t line_feed = text.find('\n', length - (k_session_text_kept - 1));
  text.erase(0, line_feed + 1);
}

std::optional<std::filesystem::path> installer_log_path(App& app) {
  auto dir = resolve_data_dir(app);
  if (!dir) return std::nullopt;
  return *dir / "installer.log";
}

std::optional<std::string> read_file_tail(const std::filesystem::path& path, std::uint64_t count) {
  try {
    auto file = platform::open_file(path, platform::FileOpen::read);
    if (!file) return std::nullopt;
    auto size = file->length();
    if (!size) return std::nullopt;
    auto bytes = read_tail_bytes(*file, *size, count);
    if (!bytes) return std::nullopt;
    return from_utf8_lossy(*bytes);
  } catch (...) {
    return std::nullopt;
  }
}

void write_log_line(App& app, std::string_view entry) {
  try {
    const std::string redacted = redact_log_text(entry, false);
    const std::string line = format_log_line(seconds_since_log_clock(), redacted);
    LogState* state = app.state<LogState>();
    if (state != nullptr) {
      std::lock_guard lock(state->text_mutex);
      append_session_line(state->text, line);
    }
    append_to_log_file(app, state, line);
  } catch (...) {
    // Logging must never take its caller down; the entry is simply lost.
  }
}

}  // namespace qn
