#include "download/retry_drivers.hpp"

#include <fmt/format.h>

#include "core/text_util.hpp"
#include "core/try.hpp"
#include "download/cancellable_call.hpp"
#include "download/companion_files.hpp"
#include "download/retry_steps.hpp"
#include "sources/source_choice.hpp"
#include "sources/store_cache.hpp"

namespace qn::download {
namespace {

bool is_strong_validator(const std::optional<std::string>& text) {
  return text && (text->size() < 2 || !text->starts_with("W/"));
}

bool same_store_file(const sources::StoreDownload& a, const sources::StoreDownload& b) {
  return equals_ascii_ci(a.package_full_name, b.package_full_name) && equals_ascii_ci(a.sha256, b.sha256) &&
         a.size == b.size;
}

// The refresh waits cancellably: a pause must not wait for the Store services.
Result<sources::StoreDownload> refresh_cancellably(DownloadCtx& ctx, const StoreRefresh& refresh, std::string arch) {
  auto fresh = call_cancellable<Result<sources::StoreDownload>>(
      ctx.state, ctx.timings.chunk_wait_slice, [refresh, arch] { return refresh(arch); });
  QN_TRY(ensure_not_stopped(ctx.state));
  if (!fresh) return std::unexpected(cdn_network_error("the Store address could not be refreshed"));
  return std::move(*fresh);
}

}  // namespace

Result<std::uint64_t> download_with_retries(std::string_view url, const std::filesystem::path& package,
                                            DownloadCtx& ctx) {
  auto client = QN_TRY(driver_client(ctx, net::ClientKind::download));
  RetryTracker tracker(ctx);
  DriverState driver;
  QN_TRY(ensure_not_stopped(ctx.state));

  const TransferSource source{std::string(url)};
  const auto saved_of = [&package](std::uint64_t now) -> std::uint64_t {
    return is_strong_validator(read_validator(package)) ? now : 0;
  };
  for (;;) {
    tracker.bytes_before = count_partial_bytes(package);
    AttemptOutcome outcome = run_attempt(ctx, DriverKind::cdn, *client, source, package, tracker, driver);
    switch (outcome.kind) {
      case AttemptKind::Done: return outcome.size;
      case AttemptKind::Fatal:
      case AttemptKind::Expired: return std::unexpected(std::move(outcome.error));
      default: break;
    }
    FailedAttempt failed{.phase = outcome.kind == AttemptKind::Restart ? StatusPhase::restarting : StatusPhase::retrying,
                         .error = std::move(outcome.error),
                         .same_file_refreshed = false};
    QN_TRY(after_failed_attempt(ctx, DriverKind::cdn, driver, tracker, package, std::move(failed), saved_of));
  }
}

Result<std::uint64_t> download_from_store(const sources::StoreDownload& given, std::string_view arch,
                                          const StoreRefresh& refresh, const std::filesystem::path& package,
                                          DownloadCtx& ctx) {
  auto client = QN_TRY(driver_client(ctx, net::ClientKind::store_delivery));
  RetryTracker tracker(ctx);
  DriverState driver;
  QN_TRY(ensure_not_stopped(ctx.state));

  sources::StoreDownload record = given;
  ctx.write_log(fmt::format("[download] source={} pkg={} size={} url={}",
                            sources::source_long_label(sources::PackageSource::store), record.package_full_name,
                            record.size, record.display_url));
  const auto saved_of = [&package, &record](std::uint64_t now) -> std::uint64_t {
    return read_validator(package) == sources::store_cache_key(record) ? now : 0;
  };
  for (;;) {
    tracker.bytes_before = count_partial_bytes(package);
    const TransferSource source{record};
    AttemptOutcome outcome = run_attempt(ctx, DriverKind::store, *client, source, package, tracker, driver);
    if (outcome.kind == AttemptKind::Done) return outcome.size;
    if (outcome.kind == AttemptKind::Fatal) return std::unexpected(std::move(outcome.error));

    FailedAttempt failed{.phase = outcome.kind == AttemptKind::Restart ? StatusPhase::restarting : StatusPhase::retrying,
                         .error = std::move(outcome.error),
                         .same_file_refreshed = false};
    if (outcome.kind == AttemptKind::Expired) {
      QN_TRY(ensure_not_stopped(ctx.state));
      if (driver.low <= 2 && tracker.retry <= 7) {
        ctx.write_log("[download] Store temporary URL expired, requesting a fresh SFS URL");
        auto fresh = refresh_cancellably(ctx, refresh, std::string(arch));
        if (!fresh) {
          if (fresh.error().code == "PAUSED" && ctx.state.cancel.load()) return std::unexpected(fresh.error());
          failed.error = fresh.error();
        } else if (same_store_file(*fresh, record)) {
          record = std::move(*fresh);
          failed.same_file_refreshed = true;
        } else {
          record = std::move(*fresh);
          reset_partial_files(package);
          ctx.write_log(
              fmt::format("[download] Store package updated to {} during refresh; restarting cleanly", record.package_full_name));
          failed.phase = StatusPhase::restarting;
        }
      }
    }
    QN_TRY(after_failed_attempt(ctx, DriverKind::store, driver, tracker, package, std::move(failed), saved_of));
  }
}

}  // namespace qn::download
