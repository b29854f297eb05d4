#pragma once
// The one download state of the process: the speed cap, the limiter deadline shared by every
// connection, and the flags busy, cancel and pause. Every loop of the engine polls `cancel`.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::download {

// The version text of a package's manifest. Reading manifests belongs to package
// verification, which sits beside the engine; start-up hands its reader in here.
using ManifestVersionReader = std::function<Result<std::string>(const std::filesystem::path& package)>;

struct DownloadState {
  explicit DownloadState(ManifestVersionReader reader = nullptr) : read_manifest_version(std::move(reader)) {}
  DownloadState(const DownloadState&) = delete;
  DownloadState& operator=(const DownloadState&) = delete;

  std::atomic<std::uint64_t> limit{0};  // bytes per second for all connections; 0: no cap
  std::mutex limiter_mutex;
  std::optional<std::chrono::steady_clock::time_point> limiter;  // guarded by limiter_mutex
  std::atomic<bool> cancel{false};
  std::atomic<bool> busy{false};
  std::atomic<bool> pause{false};

  // Null: no manifest can be read, so a cached package with a known newer source is stale.
  const ManifestVersionReader read_manifest_version;
};

// A fresh state; the reader may be null.
std::shared_ptr<DownloadState> make_download_state(ManifestVersionReader reader);

// Registers a fresh state without a manifest reader (start-up's hook).
void manage_download_state(App& app);

// The registered state, or null when none is managed.
DownloadState* get_download_state(App& app);

// PAUSED "Paused": a stopped download always ends with it, since a stop is always a pause.
CmdError make_stop_error(const DownloadState& state);

// The stop error once a stop is asked for (`cancel` set); nothing otherwise. The one form of
// the check every step of the engine makes before it goes on.
Result<void> ensure_not_stopped(const DownloadState& state);

// Waits in slices of at most `slice`; a set `cancel` ends the wait with the stop error. A
// zero duration returns at once without looking at `cancel`.
Result<void> sleep_cancellable(DownloadState& state, std::chrono::nanoseconds duration,
                               std::chrono::milliseconds slice = std::chrono::milliseconds(100));

// BUSY "A download is currently in progress".
CmdError busy_error();

// Nothing, or BUSY while a job exists. Commands that change the package cache or the chosen
// package call it before they act.
Result<void> ensure_not_downloading(App& app);

// What the pause command does: `pause`, then `cancel`, so that whoever sees `cancel` also
// sees `pause`. It does not wait for the download to stop.
void request_pause(DownloadState& state);

}  // namespace qn::download
