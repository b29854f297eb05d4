/*
 * Stands in for a window shell without any display: windows are records in a map, and calls on
 * them are written as JSON lines to a trace file. Calls that change something post a task, and the
 * thread in run_event_loop runs the tasks one by one, so state and trace change in the order of
 * posting. The loop ends on a requested exit or, if so configured, some time after a window is
 * first visible. Environment variables choose the trace path and both delays.
 */
#include "shell/trace/trace_shell.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/env.hpp"

namespace qn::shell {
namespace {

using Clock = std::chrono::steady_clock;

struct WindowRecord {
  bool visible = false;
  bool minimized = false;
  bool focused = false;
  std::string title;
};

// The mutex covers the task queue and, once the constructor is done, the window map. exit_code_
// and first_visible_ are touched only by the loop's thread, and trace() needs no lock because it
// reads only members that stay fixed after construction.
class TraceShell final : public Shell {
 public:
  TraceShell(App& app, const AppContext& context, std::optional<std::string> trace_path,
             std::optional<std::chrono::milliseconds> close_after, std::optional<std::chrono::milliseconds> styled_after)
      : app_(app),
        trace_path_(std::move(trace_path)),
        close_after_(close_after),
        styled_after_(styled_after),
        started_(Clock::now()) {
    for (const auto& window : context.windows) {
      windows_[window.label] = WindowRecord{window.visible, false, false, window.title};
      trace({{"call", "create_window"},
             {"label", window.label},
             {"title", window.title},
             {"width", window.width},
             {"height", window.height},
             {"min_width", window.min_width},
             {"min_height", window.min_height},
             {"center", window.center},
             {"visible", window.visible}});
    }
  }

  bool has_window(std::string_view label) override {
    std::lock_guard lock(mutex_);
    return windows_.contains(std::string(label));
  }

  bool is_window_visible(std::string_view label) override {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(std::string(label));
    return it != windows_.end() && it->second.visible;
  }

  // True means that the label is known and the change is queued. is_window_visible still gives the
  // old state until the loop has run the task.
  bool show_window(std::string_view label) override {
    return post_window(label, "show", [](WindowRecord& w) { w.visible = true; });
  }
  bool unminimize_window(std::string_view label) override {
    return post_window(label, "unminimize", [](WindowRecord& w) { w.minimized = false; });
  }
  bool focus_window(std::string_view label) override {
    return post_window(label, "set_focus", [](WindowRecord& w) { w.focused = true; });
  }
  bool set_window_title(std::string_view label, std::string_view title) override {
    // The task may run after the caller's string is gone, so it needs its own copy of the title.
    const std::string text(title);
    return post_window(label, "set_title", [text](WindowRecord& w) { w.title = text; }, {{"title", text}});
  }
  bool set_window_icon(std::string_view label) override {
    return post_window(label, "set_icon", [](WindowRecord&) {});
  }

  // The payload is written twice because nlohmann::json sorts object keys: {"b":1,"a":2} appears
  // under "payload" as {"a":2,"b":1}, while "payload_text" keeps the original order. Invalid UTF-8
  // is replaced before the parse, which would otherwise reject it.
  bool emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    // The trace keeps the payload as the page would read it: JSON text in its own order.
    nlohmann::json line = {{"call", "emit"},
                           {"event", std::string(event)},
                           {"payload", nlohmann::json::parse(payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))},
                           {"payload_text", payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)}};
    post([this, line] { trace(line); });
    return true;
  }

  bool request_exit(int code) override {
    // Queued like other calls, so tasks posted earlier still run and trace before the exit; those
    // left behind it in the queue are not run.
    post([this, code] {
      trace({{"call", "exit"}, {"code", code}});
      exit_code_ = code;
    });
    return true;
  }

  int run_event_loop() override {
    trace({{"call", "run_event_loop"}});
    if (styled_after_) play_page_start();
    std::unique_lock lock(mutex_);
    while (!exit_code_) {
      if (tasks_.empty()) {
        // A user can close only a window they see, so the close waits for the first one shown.
        const auto deadline = close_deadline();
        if (!deadline) {
          // With no deadline only a new task can move the loop on; a spurious wake-up just goes
          // round again.
          wake_.wait(lock);
        } else if (wake_.wait_until(lock, *deadline) == std::cv_status::timeout && tasks_.empty()) {
          lock.unlock();
          trace({{"call", "close"}, {"label", std::string(k_main_window)}});
          return 0;
        }
        continue;
      }
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      // Run without the mutex: tasks lock it themselves, to change a window or to post more work,
      // and std::mutex is not recursive, so holding it here would deadlock.
      task();
      lock.lock();
    }
    return *exit_code_;
  }

 private:
  // The page's start-up as the interface makes it: show_window at once, then show_window with
  // styled true once the theme has painted. There is no page here, so the shell stands in.
  void play_page_start() {
    post([this] { invoke_page_command("show_window", nlohmann::json::object()); });
    const auto delay = *styled_after_;
    // The delay counts from the start of the loop, not from the end of the first show_window. This
    // thread only sleeps and posts; the command itself runs on the loop's thread.
    std::thread([this, delay] {
      std::this_thread::sleep_for(delay);
      post([this] { invoke_page_command("show_window", {{"styled", true}}); });
    }).detach();
  }

  // The trace line is written even when no handler is set. The handler's reply goes to an empty
  // callback, as no page waits for it.
  void invoke_page_command(const std::string& command, nlohmann::json args) {
    trace({{"call", "invoke"}, {"command", command}, {"args", args}});
    if (const CommandHandler& handler = app_.command_handler()) {
      handler(app_, command, std::move(args), [](bool, nlohmann::ordered_json) {});
    }
  }

  void post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    // Notifying after the lock is released lets the woken loop take the mutex at once.
    wake_.notify_one();
  }

  // Called with the mutex held.
  std::optional<Clock::time_point> close_deadline() {
    if (!close_after_) return std::nullopt;
    // The moment is fixed once, when the idle loop first finds a visible window. If that is at
    // 1200 ms with a close delay of 500 ms, the deadline stays 1700 ms however many tasks run in
    // between.
    if (!first_visible_) {
      for (const auto& [label, window] : windows_) {
        if (window.visible) first_visible_ = Clock::now();
      }
    }
    if (!first_visible_) return std::nullopt;
    return *first_visible_ + *close_after_;
  }

  bool post_window(std::string_view label, std::string_view call, std::function<void(WindowRecord&)> change,
                   nlohmann::json extra = nlohmann::json::object()) {
    // An unknown label is refused here, before anything is queued or traced. has_window releases
    // the mutex on return, so post can take it again.
    if (!has_window(label)) return false;
    nlohmann::json line = {{"call", std::string(call)}, {"label", std::string(label)}};
    line.update(extra);
    const std::string key(label);
    // The task owns copies of the label and the line, since the caller's views may be gone by
    // then. The record changes before its line is written, so a reader of the trace sees only
    // changes already made. The inner scope frees the mutex before the file is written.
    post([this, key, line, change = std::move(change)] {
      {
        std::lock_guard lock(mutex_);
        change(windows_[key]);
      }
      trace(line);
    });
    return true;
  }

  // One line per call, appended in one write so that lines of several processes (a first and
  // a second start) never interleave inside a line.
  void trace(nlohmann::json line) {
    // Without a path the shell behaves the same but records nothing.
    if (!trace_path_) return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
    line["t_ms"] = elapsed.count();
    line["pid"] = platform::current_process_id();
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const int fd = ::open(trace_path_->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // A trace that cannot be opened loses this line only; the next call tries again.
    if (fd < 0) return;
    [[maybe_unused]] auto written = ::write(fd, text.data(), text.size());
    ::close(fd);
  }

  App& app_;
  std::optional<std::string> trace_path_;
  std::optional<std::chrono::milliseconds> close_after_;
  std::optional<std::chrono::milliseconds> styled_after_;
  Clock::time_point started_;
  std::optional<Clock::time_point> first_visible_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  // Filled by the constructor from the context; entries are never removed, so a label once
  // accepted stays valid for queued tasks.
  std::map<std::string, WindowRecord> windows_;
  // Empty while the loop should keep running; the exit task sets it and the loop returns it.
  std::optional<int> exit_code_;
};

// Unset, empty, non-numeric and out-of-range texts all mean "not configured", which differs from
// "0", a delay of zero. For example, "250" gives 250 ms and "abc" gives nothing.
std::optional<std::chrono::milliseconds> read_ms(const char* name) {
  auto text = platform::get_env(name);
  if (!text || text->empty()) return std::nullopt;
  try {
    return std::chrono::milliseconds(std::stoll(*text));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

std::expected<std::unique_ptr<Shell>, std::string> create_trace_shell(App& app, const AppContext& context) {
  auto trace_path = platform::get_env("QNSIM_SHELL_TRACE");
  // An empty variable counts as unset, so that trace() does not try to open a file with no name.
  if (trace_path && trace_path->empty()) trace_path.reset();
  return std::make_unique<TraceShell>(app, context, std::move(trace_path), read_ms("QNSIM_SHELL_CLOSE_AFTER_MS"),
                                      read_ms("QNSIM_SHELL_STYLED_AFTER_MS"));
}

}  // namespace qn::shell
