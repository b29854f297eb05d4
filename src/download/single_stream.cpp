#include "download/single_stream.hpp"

#include <fmt/format.h>

#include "download/attempt_reports.hpp"
#include "download/body_reader.hpp"
#include "download/companion_files.hpp"
#include "download/companion_paths.hpp"
#include "download/finalize.hpp"
#include "download/response_headers.hpp"
#include "download/segments_readings.hpp"
#include "download/transfer_errors.hpp"
#include "download/write_behind.hpp"
#include "platform/cache_file_io.hpp"
#include "sources/cdn_probe.hpp"
#include "sources/source_resolution.hpp"
#include "sources/store_cache.hpp"

namespace qn::download {
namespace {

using Clock = std::chrono::steady_clock;

// Where the previous attempts left the part file.
struct ResumePoint {
  std::uint64_t offset = 0;
  std::optional<std::string> validator;  // the If-Range value (vendor CDN) or the Store cache key
  std::uint64_t part_length = 0;
  bool segments_present = false;
};

// A vendor CDN validator may guard a resume only when it is strong, and goes into a request
// header only as visible ASCII.
std::optional<std::string> resume_validator(const std::filesystem::path& package, const TransferSource& source) {
  auto text = read_validator(package);
  if (!text) return std::nullopt;
  if (const auto* store = source.store()) {
    if (*text != sources::store_cache_key(*store)) return std::nullopt;
    return text;
  }
  if (text->size() >= 2 && text->starts_with("W/")) return std::nullopt;
  if (!is_visible_ascii(*text)) return std::nullopt;
  return text;
}

std::expected<ResumePoint, AttemptOutcome> find_resume_point(const CompanionPaths& paths, const TransferSource& source) {
  ResumePoint point;
  point.validator = resume_validator(paths.package, source);
  if (auto part = platform::entry_facts_no_follow(paths.part); part && part->kind == platform::FileKind::regular) {
    point.part_length = part->size;
  }
  if (auto segments = platform::entry_facts_no_follow(paths.segments); segments) {
    point.segments_present = true;
  } else if (segments.error() != std::errc::no_such_file_or_directory) {
    return std::unexpected(AttemptOutcome::fatal(make_save_error(segments.error())));
  }
  if (!point.validator) return point;
  if (point.segments_present) {
    const SegmentsFileRead file = read_segments_file(paths.segments);
    if (file.state != SegmentsFileRead::State::present) {
      return std::unexpected(AttemptOutcome::fatal(make_save_error(file.error)));
    }
    point.offset = single_stream_resume_offset(file.bytes, point.part_length, *point.validator);
  } else if (const auto* store = source.store()) {
    point.offset = point.part_length < store->size ? point.part_length : 0;
  } else {
    point.offset = point.part_length;
  }
  return point;
}

sources::HttpRequest download_request(const TransferSource& source, std::uint64_t offset,
                                      const std::optional<std::string>& validator) {
  sources::HttpRequest request;
  request.url = source.url();
  if (offset != 0) {
    request.headers.emplace_back("Range", fmt::format("bytes={}-", offset));
    if (!source.is_store() && validator) request.headers.emplace_back("If-Range", *validator);
  }
  return request;
}

bool is_store_refusal(const TransferSource& source, long status) {
  return source.is_store() && (status == 401 || status == 403);
}

// Whether a ranged answer continues the saved bytes; its total when it does.
std::optional<std::uint64_t> continued_total(const sources::HttpHead& head, const TransferSource& source,
                                             const ResumePoint& point) {
  const auto total = parse_content_range(head, point.offset);
  if (!total) return std::nullopt;
  if (point.segments_present && *total != point.part_length) return std::nullopt;
  if (const auto* store = source.store()) {
    if (*total != store->size) return std::nullopt;
  } else if (const auto etag = head.header("etag"); etag && !(is_visible_ascii(*etag) && *etag == point.validator)) {
    return std::nullopt;
  }
  return total;
}

void drop_cached_answers(const TransferSource& source) {
  if (const auto* store = source.store()) {
    sources::invalidate_arch_caches(store->arch);
  } else {
    sources::invalidate_cdn_cache(source.url());
  }
}

// The expected size of a whole-file (200) answer.
std::expected<std::uint64_t, AttemptOutcome> whole_file_size(const sources::HttpHead& head, const TransferSource& source) {
  const auto length = parse_content_length(head);
  if (const auto* store = source.store()) {
    if (!length) return store->size;
    if (*length != store->size) return std::unexpected(AttemptOutcome::fatal(store_bad_size_error(store->size, *length)));
  }
  return length.value_or(0);
}

// The companions of the part file about to be written.
std::expected<void, AttemptOutcome> prepare_companions(const CompanionPaths& paths, const TransferSource& source,
                                                       const ResumePoint& point, std::uint64_t offset,
                                                       platform::FileHandle& part,
                                                       const std::optional<std::string>& response_etag_value) {
  const auto save_failed = [](const std::error_code& error) {
    return std::unexpected(AttemptOutcome::fatal(make_save_error(error)));
  };
  if (offset != 0 && point.segments_present) {
    // The bytes of later segments are not contiguous with the head and are discarded.
    if (auto cut = platform::set_file_length(part, offset); !cut) return save_failed(cut.error());
  }
  if (point.segments_present) {
    if (auto removed = remove_if_present(paths.segments); !removed) return save_failed(removed.error());
  }
  if (offset != 0) return {};
  if (!platform::entry_facts_no_follow(paths.package)) (void)remove_if_present(paths.etag);
  if (const auto* store = source.store()) {
    if (auto written = write_companion(paths.part_etag, sources::store_cache_key(*store)); !written) {
      return save_failed(written.error());
    }
  } else if (response_etag_value) {
    if (auto written = write_companion(paths.part_etag, *response_etag_value); !written) return save_failed(written.error());
  } else if (auto removed = remove_if_present(paths.part_etag); !removed) {
    return save_failed(removed.error());
  }
  return {};
}

}  // namespace

AttemptOutcome download_single_stream(sources::HttpClient& client, const TransferSource& source,
                                      const std::filesystem::path& package, RetryTracker& tracker, bool fallback) {
  DownloadCtx& ctx = tracker.ctx;
  DownloadState& state = ctx.state;
  const CompanionPaths paths = companion_paths(package);
  const auto* store = source.store();

  auto resume = find_resume_point(paths, source);
  if (!resume) return resume.error();
  const ResumePoint point = *resume;
  std::uint64_t offset = point.offset;
  if (state.cancel.load()) return AttemptOutcome::fatal(make_stop_error(state));

  auto opened = open_response(client, download_request(source, offset, point.validator), state, ctx.timings);
  if (!opened) return send_failure_outcome(opened.error(), state, ctx.timings);
  if (is_store_refusal(source, opened->head.status)) {
    return AttemptOutcome::expired(store_http_status_error(opened->head.status));
  }

  std::uint64_t expected = 0;
  bool continues = false;
  if (offset != 0) {
    const long status = opened->head.status;
    const auto total = continued_total(opened->head, source, point);
    if (status == 206 && total) {
      expected = *total;
      continues = true;
    } else if (status == 206 || status == 412 || status == 416) {
      drop_cached_answers(source);
      if (state.cancel.load()) return AttemptOutcome::fatal(make_stop_error(state));
      offset = 0;
      opened = open_response(client, download_request(source, 0, std::nullopt), state, ctx.timings);
      if (!opened) return send_failure_outcome(opened.error(), state, ctx.timings);
      if (is_store_refusal(source, opened->head.status)) {
        return AttemptOutcome::expired(store_http_status_error(opened->head.status));
      }
    }
  }
  if (!continues) {
    const long status = opened->head.status;
    if (status != 200) {
      CmdError error = http_status_error(status);
      return is_retried_status(status) ? AttemptOutcome::retry(std::move(error)) : AttemptOutcome::fatal(std::move(error));
    }
    offset = 0;
    auto size = whole_file_size(opened->head, source);
    if (!size) return size.error();
    expected = *size;
  }

  const auto etag_value = opened->head.header("etag");
  ChunkReceiver receiver = spawn_body_reader(std::move(*opened));
  auto first = recv_chunk(receiver, state, ctx.timings);
  if (!first) return first.error();
  if (!*first || (expected != 0 && (*first)->size() > expected - offset)) {
    return AttemptOutcome::retry(make_empty_response_error());
  }

  if (offset == 0 && tracker.bytes_before != 0) {
    emit_phase_status(tracker, StatusPhase::restarting, 0);
  } else if (fallback) {
    emit_phase_status(tracker, StatusPhase::fallback, offset);
  }
  if (state.cancel.load()) return AttemptOutcome::fatal(make_stop_error(state));

  auto part = platform::open_cache_file(paths.part, offset == 0 ? platform::CacheOpen::write_truncate
                                                                : platform::CacheOpen::write_existing);
  if (!part) return AttemptOutcome::fatal(make_open_part_error(part.error()));
  if (auto prepared = prepare_companions(paths, source, point, offset, *part, etag_value); !prepared) {
    return prepared.error();
  }

  WriteBehind behind(*part);
  const ProgressReporter reporter(expected, ctx, source.source_text());
  report_progress(reporter, offset);
  std::uint64_t done = offset;
  auto last_report = Clock::now();
  std::optional<std::string> block = std::move(*first);
  while (block) {
    // Never past the size the answer announced: the rest of such a body is not the file's.
    if (expected != 0 && block->size() > expected - done) return AttemptOutcome::retry(make_empty_response_error());
    if (auto written = platform::write_all_at(*part, *block, done); !written) {
      return AttemptOutcome::fatal(make_write_error(written.error()));
    }
    done += block->size();
    behind.wrote(block->size());
    note_transferring(tracker, done);
    if (Clock::now() - last_report >= ctx.timings.single_progress_interval) {
      report_progress(reporter, done);
      last_report = Clock::now();
    }
    auto next = recv_chunk(receiver, state, ctx.timings);
    if (!next) return next.error();
    block = std::move(*next);
  }

  report_progress(reporter, done);
  if (expected != 0 && done != expected) {
    (void)part->close();
    return AttemptOutcome::retry(closed_early_error(done, expected));
  }
  // The rename makes the file the package; its bytes must be on disk before that.
  if (auto flushed = behind.finish(); !flushed) return AttemptOutcome::fatal(make_save_error(flushed.error()));
  if (auto flushed = platform::flush_to_disk(*part); !flushed) return AttemptOutcome::fatal(make_save_error(flushed.error()));
  if (auto closed = part->close(); !closed) return AttemptOutcome::fatal(make_write_error(closed.error()));
  if (auto finalized = finalize_download(package, store ? std::optional(*store) : std::nullopt); !finalized) {
    return AttemptOutcome::fatal(finalized.error());
  }
  return AttemptOutcome::done(done);
}

}  // namespace qn::download
