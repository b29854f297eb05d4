#pragma once
// What both retry drivers do around their attempts: pick the transfer for the current mode,
// and after a failed attempt decide between giving up and backing off.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "download/download_ctx.hpp"

namespace qn::download {

inline constexpr std::uint32_t k_start_connections = 8;
inline constexpr std::uint64_t k_low_progress = 524'288;      // an attempt adding this much resets `low`
inline constexpr std::uint64_t k_halving_below = 4'194'304;   // less than this halves the connections

// One driver call's own state; nothing of it survives the call.
struct DriverState {
  std::uint32_t connections = k_start_connections;
  bool single_stream = false;
  std::uint32_t low = 0;  // attempts in a row that added less than 512 KiB
};

enum class DriverKind { cdn, store };

// An attempt that did not end the download.
struct FailedAttempt {
  StatusPhase phase = StatusPhase::retrying;
  CmdError error;
  bool same_file_refreshed = false;  // a Store address refreshed for the same file: short wait, no halving
};

// The seams with their real defaults.
Result<net::HttpClient*> driver_client(const DownloadCtx& ctx, net::ClientKind kind);
Result<void> driver_sleep(DownloadCtx& ctx, std::chrono::milliseconds delay);

// The segmented transfer, with the switch to the single stream after a multi-range refusal;
// the single stream once switched. A changed file is Restart (vendor CDN) or Expired (Store).
AttemptOutcome run_attempt(DownloadCtx& ctx, DriverKind kind, net::HttpClient& client, const TransferSource& source,
                           const std::filesystem::path& package, RetryTracker& tracker, DriverState& driver);

// Steps after a failed attempt, in this order: the stop check, the saved bytes, the reset of
// `low` after 512 KiB of progress, the give-up test, the halving of the connections, the
// delay, `retry` += 1, the status notice, the log line, the sliced sleep, `low` += 1 and the
// stop check. Success means: try again; an error ends the driver.
Result<void> after_failed_attempt(DownloadCtx& ctx, DriverKind kind, DriverState& driver, RetryTracker& tracker,
                                  const std::filesystem::path& package, FailedAttempt failed,
                                  const std::function<std::uint64_t(std::uint64_t now)>& saved_of);

}  // namespace qn::download
