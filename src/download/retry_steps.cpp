/*
 * Carries out one download attempt and then weighs its failure for both retry drivers. DriverState
 * links the two steps: run_attempt reads its connection count and may switch it to the single
 * stream, while after_failed_attempt lowers the connections and counts weak attempts. A driver
 * alternates the two calls with the same DriverState and RetryTracker until an attempt ends the
 * download or after_failed_attempt returns an error. Transfers, client and sleep go through the
 * seams of the context when these are set.
 */
#include "download/retry_steps.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/try.hpp"
#include "download/attempt_reports.hpp"
#include "download/companion_files.hpp"
#include "download/segmented_transfer.hpp"
#include "download/single_stream.hpp"
#include "sources/cdn_probe.hpp"

namespace qn::download {
namespace {

constexpr Text k_cdn_changed{"官方安装包版本或分段范围发生变化", "Package version or byte range changed"};
constexpr Text k_store_changed{"微软商店分发链接或包版本已变更", "Microsoft Store delivery URL or package changed"};
constexpr Text k_retry_summary{"已自动重试 {} 次。可续传数据：{} 字节。请检查网络或代理后重试。",
                               "Retried {} times. Resumable data: {} bytes. Check the network or proxy and retry."};

AttemptOutcome run_single(DownloadCtx& ctx, net::HttpClient& client, const TransferSource& source,
                          const std::filesystem::path& package, RetryTracker& tracker, bool fallback) {
  if (ctx.seams.single_stream) return ctx.seams.single_stream(client, source, package, tracker, fallback);
  return download_single_stream(client, source, package, tracker, fallback);
}

AttemptOutcome run_segmented(DownloadCtx& ctx, net::HttpClient& client, const TransferSource& source,
                             const std::filesystem::path& package, RetryTracker& tracker, std::uint32_t connections) {
  if (ctx.seams.segmented) return ctx.seams.segmented(client, source, package, tracker, connections);
  return download_segmented(client, source, package, tracker, connections);
}

}  // namespace

Result<net::HttpClient*> driver_client(const DownloadCtx& ctx, net::ClientKind kind) {
  if (ctx.seams.client) return ctx.seams.client(kind);
  return net::shared_client(kind);
}

Result<void> driver_sleep(DownloadCtx& ctx, std::chrono::milliseconds delay) {
  if (ctx.seams.sleep) return ctx.seams.sleep(ctx.state, delay);
  return sleep_cancellable(ctx.state, delay, ctx.timings.sleep_slice);
}

AttemptOutcome run_attempt(DownloadCtx& ctx, DriverKind kind, net::HttpClient& client, const TransferSource& source,
                           const std::filesystem::path& package, RetryTracker& tracker, DriverState& driver) {
  if (driver.single_stream) return run_single(ctx, client, source, package, tracker, false);
  AttemptOutcome outcome = run_segmented(ctx, client, source, package, tracker, driver.connections);
  if (outcome.kind == AttemptKind::NoRanges) {
    ctx.write_log(kind == DriverKind::store
                      ? "[download] Store server/proxy does not support multi-range, falling back to single stream"
                      : "[download] server/proxy does not support multi-range, falling back to single stream");
    // The switch stays in DriverState, so later attempts of this driver call go straight to the
    // single stream. This attempt goes on with it at once, and the refusal costs no retry.
    driver.single_stream = true;
    return run_single(ctx, client, source, package, tracker, true);
  }
  // Only a Changed from the segmented transfer is translated here; the outcome of a single stream
  // is returned as it came.
  if (outcome.kind == AttemptKind::Changed) {
    if (kind == DriverKind::store) {
      ctx.write_log("[download] Store range or validator changed, refreshing SFS plan");
      return AttemptOutcome::expired(cdn_network_error(std::string(pick(k_store_changed))));
    }
    ctx.write_log("[download] validator or range changed, rechecking the package");
    // The cached entry for this address must go before the restart, or the recheck could be
    // answered with the old package data.
    sources::invalidate_cdn_cache(source.url());
    return AttemptOutcome::restart(cdn_network_error_text(pick(k_cdn_changed)));
  }
  return outcome;
}

Result<void> after_failed_attempt(DownloadCtx& ctx, DriverKind kind, DriverState& driver, RetryTracker& tracker,
                                  const std::filesystem::path& package, FailedAttempt failed,
                                  const std::function<std::uint64_t(std::uint64_t now)>& saved_of) {
  DownloadState& state = ctx.state;
  // Comes before any counting, so a pause during the attempt is returned as such and not handled
  // as a failed try.
  QN_TRY(ensure_not_stopped(state));
  const std::uint64_t now = count_partial_bytes(package);
  const std::uint64_t saved = failed.phase == StatusPhase::restarting ? 0 : saved_of(now);
  // The partial bytes can be fewer than before the attempt, for example after a reset; the test
  // keeps the unsigned subtraction from wrapping to a huge progress.
  const std::uint64_t progress = now > tracker.bytes_before ? now - tracker.bytes_before : 0;
  if (progress >= k_low_progress) driver.low = 0;

  // Without progress the failures arrive with `low` at 0, 1, 2 and 3, so the fourth ends the
  // driver after three retries. Good progress resets `low` but not `retry`, so the download still
  // ends once eight retries are counted.
  if (driver.low > 2 || tracker.retry > 7) {
    ctx.write_log(kind == DriverKind::store
                      ? fmt::format("[download] Store download exhausted {} retries: {}", tracker.retry, failed.error.hint)
                      : fmt::format("[download] exhausted {} retries: {}", tracker.retry, failed.error.hint));
    // Replaces the hint, so the log line above has to be written first to keep the original cause.
    failed.error.hint = pick_format(k_retry_summary, tracker.retry, saved);
    return std::unexpected(failed.error);
  }
  // Repeated weak attempts go from 8 connections to 4, 2 and 1, and never to 0.
  if (!failed.same_file_refreshed && progress < k_halving_below) driver.connections = std::max(driver.connections / 2, 1u);
  // `low` is at most 2 here, so the wait is one, two or four times backoff_base.
  const std::chrono::milliseconds delay =
      failed.same_file_refreshed ? ctx.timings.store_refresh_delay : ctx.timings.backoff_base * (std::chrono::milliseconds::rep{1} << driver.low);
  tracker.retry += 1;
  emit_retry_status(tracker, failed.phase, static_cast<std::uint64_t>(delay.count()), saved);
  const std::string shown = display_cmd_error(failed.error);
  ctx.write_log(kind == DriverKind::store
                    ? fmt::format("[download] Store retry {}/{} in {}ms (saved {} bytes): {}", tracker.retry,
                                  k_max_retries, delay.count(), saved, shown)
                    : fmt::format("[download] transient stall/error (auto-retry {}/{} in {}ms, saved {} bytes): {}",
                                  tracker.retry, k_max_retries, delay.count(), saved, shown));
  QN_TRY(driver_sleep(ctx, delay));
  driver.low += 1;
  QN_TRY(ensure_not_stopped(state));
  return {};
}

}  // namespace qn::download
