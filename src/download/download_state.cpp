#include "download/download_state.hpp"

#include <algorithm>
#include <thread>

#include "core/app_handle.hpp"
#include "core/bilingual.hpp"
#include "core/try.hpp"

namespace qn::download {
namespace {

using Clock = std::chrono::steady_clock;

constexpr Text k_paused{"已暂停", "Paused"};
constexpr Text k_paused_hint{"下载已暂停，进度已保留，点击继续可恢复下载。",
                             "Download paused. Progress is saved\u2014click Resume to continue."};
constexpr Text k_busy{"下载正在进行中", "A download is currently in progress"};
constexpr Text k_busy_hint{"请等待当前下载完成或暂停后再操作。", "Please wait for the download to finish or pause it first."};

}  // namespace

std::shared_ptr<DownloadState> make_download_state(ManifestVersionReader reader) {
  return std::make_shared<DownloadState>(std::move(reader));
}

void manage_download_state(App& app) { app.manage(make_download_state(nullptr)); }

DownloadState* get_download_state(App& app) { return app.state<DownloadState>(); }

CmdError make_stop_error(const DownloadState&) {
  return CmdError{"PAUSED", std::string(pick(k_paused)), std::string(pick(k_paused_hint))};
}

Result<void> ensure_not_stopped(const DownloadState& state) {
  if (state.cancel.load()) return std::unexpected(make_stop_error(state));
  return {};
}

Result<void> sleep_cancellable(DownloadState& state, std::chrono::nanoseconds duration,
                               std::chrono::milliseconds slice) {
  const auto start = Clock::now();
  if (duration <= std::chrono::nanoseconds::zero()) return {};
  slice = std::max(slice, std::chrono::milliseconds(1));
  for (;;) {
    const auto spent = Clock::now() - start;
    if (spent >= duration) return {};
    QN_TRY(ensure_not_stopped(state));
    std::this_thread::sleep_for(std::min<Clock::duration>(duration - spent, slice));
  }
}

CmdError busy_error() { return CmdError{"BUSY", std::string(pick(k_busy)), std::string(pick(k_busy_hint))}; }

Result<void> ensure_not_downloading(App& app) {
  const DownloadState* state = get_download_state(app);
  if (state != nullptr && state->busy.load()) return std::unexpected(busy_error());
  return {};
}

void request_pause(DownloadState& state) {
  (void)state.pause.exchange(true);
  (void)state.cancel.exchange(true);
}

}  // namespace qn::download
