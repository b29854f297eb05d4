/*
 * Asks the server one small question before a segmented attempt starts: a HEAD request for a CDN
 * address, a one-byte ranged GET for a Store package. A good answer becomes the size, validator
 * and ETag that the rest of the attempt relies on. Failures that may pass go through one shared
 * choice between a retry and the single stream, while a stop, an expired address or a wrong Store
 * size ends the attempt directly.
 */
#include "download/segmented_probe.hpp"

#include "core/try.hpp"
#include "download/attempt_steps.hpp"
#include "download/body_reader.hpp"
#include "download/cancellable_call.hpp"
#include "download/companion_paths.hpp"
#include "download/response_headers.hpp"
#include "download/segment_plan.hpp"
#include "download/transfer_errors.hpp"
#include "platform/entry_facts.hpp"
#include "sources/cdn_probe.hpp"
#include "sources/store_cache.hpp"

namespace qn::download {
namespace {

// A failed probe is retried only while a segmented download is under way; otherwise the
// single stream takes over.
bool segmented_download_under_way(const std::filesystem::path& package, const RetryTracker& tracker) {
  // From the third retry on, a failing probe hands over to the single stream even if a stored plan
  // exists.
  if (tracker.bytes_before == 0 || tracker.retry > 2) return false;
  auto segments = platform::entry_facts_no_follow(companion_paths(package).segments);
  return segments && segments->kind == platform::FileKind::regular;
}

std::expected<RangedFile, AttemptOutcome> retry_or_single(const std::filesystem::path& package,
                                                          const RetryTracker& tracker, CmdError error) {
  if (segmented_download_under_way(package, tracker)) return std::unexpected(AttemptOutcome::retry(std::move(error)));
  return std::unexpected(AttemptOutcome::no_ranges());
}

std::expected<RangedFile, AttemptOutcome> probe_cdn(const std::string& url, const std::filesystem::path& package,
                                                    RetryTracker& tracker) {
  DownloadState& state = tracker.ctx.state;
  // The HEAD request has its own time limit but does not look at the stop flag; a pause must
  // not wait for it.
  auto probed = call_cancellable<Result<sources::CdnHeadInfo>>(state, tracker.ctx.timings.chunk_wait_slice,
                                                                [url] { return sources::probe_cdn_url(url); });
  // The stop is tested before the result, so a pause during the HEAD ends as a stop and is not
  // taken for a failed probe that leads to a retry or to the single stream.
  QN_TRY(ensure_attempt_not_stopped(state));
  if (!probed) return retry_or_single(package, tracker, cdn_network_error("the HEAD probe failed"));
  auto& answer = *probed;
  if (!answer) return retry_or_single(package, tracker, answer.error());
  const long status = answer->status;
  if (status >= 200 && status <= 299 && answer->accept_ranges && answer->content_length >= k_parallel_min_size) {
    // The segments arrive in separate answers, so something must prove that they belong to one
    // file. A weak ETag cannot do that in If-Range; without a strong one the single stream is
    // used.
    auto etag = strong_etag(answer->etag);
    if (!etag) return std::unexpected(AttemptOutcome::no_ranges());
    return RangedFile{.size = answer->content_length, .validator = *etag, .expected_etag = *etag};
  }
  // 501 is left out on purpose of the range: like 404, it falls through to the single stream,
  // since asking again would not change it.
  if (status == 408 || status == 429 || status == 500 || (status >= 502 && status <= 599)) {
    return retry_or_single(package, tracker, head_status_error(status));
  }
  return std::unexpected(AttemptOutcome::no_ranges());
}

std::expected<RangedFile, AttemptOutcome> probe_store(net::HttpClient& client, const sources::StoreDownload& store,
                                                      const std::filesystem::path& package, RetryTracker& tracker) {
  if (store.size < k_parallel_min_size) return std::unexpected(AttemptOutcome::no_ranges());
  DownloadState& state = tracker.ctx.state;
  net::HttpRequest request;
  request.url = store.url;
  // Asks for the first byte only. A 206 still states the full size: "bytes 0-0/20000000" gives a
  // total of 20000000, which is compared with the Store record.
  request.headers.emplace_back("Range", "bytes=0-0");
  request.timeout = tracker.ctx.timings.store_probe_timeout;
  auto opened = open_response(client, request, state, tracker.ctx.timings);
  if (!opened) {
    if (state.cancel.load() || opened.error().kind == net::StreamFailureKind::stopped) {
      return std::unexpected(AttemptOutcome::fatal(make_stop_error(state)));
    }
    return retry_or_single(package, tracker, make_network_error(opened.error().text));
  }
  const long status = opened->head.status;
  if (status == 206) {
    const auto total = parse_content_range(opened->head, 0);
    if (!total) return std::unexpected(AttemptOutcome::no_ranges());
    if (*total != store.size) return std::unexpected(AttemptOutcome::fatal(store_bad_size_error(store.size, *total)));
    // The cache key identifies the file here, so unlike on the CDN path a missing strong ETag does
    // not rule out segments; expected_etag is then empty.
    return RangedFile{.size = store.size,
                      .validator = sources::store_cache_key(store),
                      .expected_etag = strong_etag(response_etag(opened->head))};
  }
  if (status == 401 || status == 403) return std::unexpected(AttemptOutcome::expired(store_probe_status_error(status)));
  if (is_retried_status(status)) return retry_or_single(package, tracker, store_probe_status_error(status));
  // This includes a 200, which means that the server ignored the Range header.
  return std::unexpected(AttemptOutcome::no_ranges());
}

}  // namespace

std::expected<RangedFile, AttemptOutcome> probe_ranged_file(net::HttpClient& client, const TransferSource& source,
                                                            const std::filesystem::path& package, RetryTracker& tracker) {
  if (const auto* store = source.store()) return probe_store(client, *store, package, tracker);
  return probe_cdn(source.url(), package, tracker);
}

}  // namespace qn::download
