#pragma once
// What a download lends to every attempt: the state, the report and log callbacks, the
// timings, and the seams behind which the transfers, the waits and the source lookups sit
// (tests replace them; the product uses the defaults of make_download_ctx).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/cmd_error.hpp"
#include "download/download_state.hpp"
#include "download/progress_events.hpp"
#include "net/http_client.hpp"
#include "sources/source_choice.hpp"
#include "sources/store_delivery.hpp"

namespace qn::download {

// The waits and limits of the engine. The defaults are the product's.
struct DownloadTimings {
  std::chrono::milliseconds stall_limit{25000};          // no block (or no head) for this long
  std::chrono::milliseconds chunk_wait_slice{200};       // a wait for a block or a head
  std::chrono::milliseconds sleep_slice{100};            // back-off and limiter sleeps
  std::chrono::milliseconds single_progress_interval{250};
  std::chrono::milliseconds segment_progress_interval{200};
  std::chrono::milliseconds segment_save_interval{800};
  std::chrono::milliseconds backoff_base{1500};          // shifted left by the low-progress count
  std::chrono::milliseconds store_refresh_delay{200};    // after a refreshed address of the same file
  std::chrono::milliseconds store_probe_timeout{15000};
};

// The vendor CDN address or a Store delivery record.
struct TransferSource {
  std::variant<std::string, sources::StoreDownload> value;

  bool is_store() const { return std::holds_alternative<sources::StoreDownload>(value); }
  const sources::StoreDownload* store() const { return std::get_if<sources::StoreDownload>(&value); }
  // The address that is requested.
  const std::string& url() const;
  // "store" or "ostrel".
  std::string_view source_text() const { return is_store() ? "store" : "ostrel"; }
};

enum class AttemptKind { Done, Fatal, Retry, Restart, Expired, NoRanges, Changed };

// The result of one transfer attempt, classified where it happened.
struct AttemptOutcome {
  AttemptKind kind = AttemptKind::Fatal;
  std::uint64_t size = 0;  // Done
  CmdError error;          // Fatal, Retry, Restart, Expired

  static AttemptOutcome done(std::uint64_t size) { return {AttemptKind::Done, size, {}}; }
  static AttemptOutcome fatal(CmdError error) { return {AttemptKind::Fatal, 0, std::move(error)}; }
  static AttemptOutcome retry(CmdError error) { return {AttemptKind::Retry, 0, std::move(error)}; }
  static AttemptOutcome restart(CmdError error) { return {AttemptKind::Restart, 0, std::move(error)}; }
  static AttemptOutcome expired(CmdError error) { return {AttemptKind::Expired, 0, std::move(error)}; }
  static AttemptOutcome no_ranges() { return {AttemptKind::NoRanges, 0, {}}; }
  static AttemptOutcome changed() { return {AttemptKind::Changed, 0, {}}; }
};

struct RetryTracker;

// One attempt over one connection; `fallback` is set after a multi-range refusal.
using SingleStreamTransfer = std::function<AttemptOutcome(net::HttpClient& client, const TransferSource& source,
                                                          const std::filesystem::path& package, RetryTracker& tracker,
                                                          bool fallback)>;
// One attempt over up to `connections` ranged connections.
using SegmentedTransfer = std::function<AttemptOutcome(net::HttpClient& client, const TransferSource& source,
                                                       const std::filesystem::path& package, RetryTracker& tracker,
                                                       std::uint32_t connections)>;
// A back-off wait that ends early with the stop error.
using Sleeper = std::function<Result<void>(DownloadState& state, std::chrono::milliseconds duration)>;
using ClientSource = std::function<Result<net::HttpClient*>(net::ClientKind kind)>;
using SourceLookup = std::function<Result<sources::SourceProbe>(std::string_view arch)>;
using StoreLookup =
    std::function<Result<sources::StoreDownload>(std::string_view arch, std::optional<sources::StorePackagePick> pick)>;

// An empty seam means the real one: download_single_stream, download_segmented,
// sleep_cancellable sliced by the timings, shared_client, resolve_sources and
// resolve_store_download.
struct DownloadSeams {
  SingleStreamTransfer single_stream;
  SegmentedTransfer segmented;
  Sleeper sleep;
  ClientSource client;
  SourceLookup resolve_sources;
  StoreLookup resolve_store_download;
};

struct DownloadCtx {
  explicit DownloadCtx(DownloadState& download_state) : state(download_state) {}

  DownloadState& state;
  std::function<void(const DownloadProgress&)> progress;
  std::function<void(const DownloadStatus&)> status;
  std::function<void(std::string_view)> log;
  DownloadTimings timings;
  DownloadSeams seams;

  void write_log(std::string_view text) const {
    if (log) log(text);
  }
  void send_status(const DownloadStatus& value) const {
    if (status) status(value);
  }
  void send_progress(const DownloadProgress& value) const {
    if (progress) progress(value);
  }
};

// The context of a download of the application: reports go to its shell, lines to its log.
DownloadCtx make_download_ctx(App& app, DownloadState& state);

// The retry state of one driver call, lent to every attempt.
struct RetryTracker {
  explicit RetryTracker(DownloadCtx& download_ctx) : ctx(download_ctx) {}
  RetryTracker(const RetryTracker&) = delete;
  RetryTracker& operator=(const RetryTracker&) = delete;

  DownloadCtx& ctx;
  std::uint64_t bytes_before = 0;  // saved bytes when the current attempt began
  std::uint32_t retry = 0;
  std::atomic<bool> pending{false};  // a phase notice was sent; `transferring` is still owed
};

}  // namespace qn::download
