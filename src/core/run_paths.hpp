#pragma once
// What a process learned at start-up, or later from the user, about where it works.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/startup_options.hpp"

namespace qn {

class App;

// One optional value behind a mutex of its own; held only while the value is copied or
// replaced, never across I/O.
template <class T>
class LockedSlot {
 public:
  LockedSlot() = default;
  explicit LockedSlot(std::optional<T> value) : value_(std::move(value)) {}

  std::optional<T> get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(std::optional<T> value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  std::optional<T> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(value_, std::nullopt);
  }
  // Runs `work` with the slot held and its value open to change, for the one caller that must
  // keep every other user of the slot out across a whole check-and-save. `work` must not touch
  // the slot through any other path.
  template <class F>
  decltype(auto) with_lock(F&& work) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(work)(value_);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<T> value_;
};

struct AppCtx {
  LockedSlot<std::string> resume;
  LockedSlot<std::filesystem::path> pkg_dir;
  LockedSlot<std::filesystem::path> data_dir;
  LockedSlot<std::filesystem::path> local_msix;

  static std::shared_ptr<AppCtx> from_options(const StartupOptions& options);
};

std::optional<std::filesystem::path> read_data_dir_override(App& app);
std::optional<std::filesystem::path> read_local_msix(App& app);
void store_local_msix(App& app, std::optional<std::filesystem::path> path);

// True when this process runs as an administrator for another user than the one who started
// the wizard: its `data_dir` slot and its own LOCALAPPDATA give different path keys.
bool is_cross_account_admin(App& app);

}  // namespace qn
