#include "download/single_stream.hpp"

#include <limits>
#include <memory>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "core/try.hpp"

#include "download/attempt_reports.hpp"
#include "download/attempt_steps.hpp"
#include "download/body_reader.hpp"
#include "download/companion_files.hpp"
#include "download/companion_paths.hpp"
#include "download/finalize.hpp"
#include "download/response_headers.hpp"
#include "download/segments_readings.hpp"
#include "download/transfer_errors.hpp"
#include "download/write_behind.hpp"
#include "platform/entry_facts.hpp"
#include "platform/file.hpp"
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

net::HttpRequest download_request(const TransferSource& source, std::uint64_t offset,
                                      const std::optional<std::string>& validator) {
  net::HttpRequest request;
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
std::optional<std::uint64_t> continued_total(const net::HttpHead& head, const TransferSource& source,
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
std::expected<std::uint64_t, AttemptOutcome> whole_file_size(const net::HttpHead& head, const TransferSource& source) {
  const auto length = parse_content_length(head);
  if (const auto* store = source.store()) {
    if (!length) return store->size;
    if (*length != store->size) return std::unexpected(AttemptOutcome::fatal(store_bad_size_error(store->size, *length)));
  }
  return length.value_or(0);
}

// The companions of the part file about to be written.
AttemptStep<void> prepare_companions(const CompanionPaths& paths, const TransferSource& source, const ResumePoint& point,
                                     std::uint64_t offset, platform::File& part,
                                     const std::optional<std::string>& response_etag_value) {
  if (offset != 0 && point.segments_present) {
    // The bytes of later segments are not contiguous with the head and are discarded.
    QN_TRY(as_save_step(part.set_length(offset)));
  }
  if (point.segments_present) QN_TRY(as_save_step(remove_if_present(paths.segments)));
  if (offset != 0) return {};
  if (!platform::entry_facts_no_follow(paths.package)) (void)remove_if_present(paths.etag);
  if (const auto* store = source.store()) return as_save_step(write_companion(paths.part_etag, sources::store_cache_key(*store)));
  if (response_etag_value) return as_save_step(write_companion(paths.part_etag, *response_etag_value));
  return as_save_step(remove_if_present(paths.part_etag));
}

// The answer the body is read from: where in the file it starts and the size the finished
// package must have (0: not stated).
struct AcceptedAnswer {
  OpenedResponse response;
  std::uint64_t offset = 0;
  std::uint64_t expected = 0;
};

// Sends the GET for the bytes from `offset` on; a Store refusal means its address expired.
AttemptStep<OpenedResponse> send_request(net::HttpClient& client, const TransferSource& source, std::uint64_t offset,
                                         const std::optional<std::string>& validator, const DownloadCtx& ctx) {
  auto opened = open_response(client, download_request(source, offset, validator), ctx.state, ctx.timings);
  if (!opened) return std::unexpected(send_failure_outcome(opened.error(), ctx.state, ctx.timings));
  if (is_store_refusal(source, opened->head.status)) {
    return std::unexpected(AttemptOutcome::expired(store_http_status_error(opened->head.status)));
  }
  return std::move(*opened);
}

// The saved bytes are unusable: the cached answers that led to them go, and the file is asked
// for again from its first byte.
AttemptStep<OpenedResponse> request_from_start(net::HttpClient& client, const TransferSource& source,
                                               const DownloadCtx& ctx) {
  drop_cached_answers(source);
  QN_TRY(ensure_attempt_not_stopped(ctx.state));
  return send_request(client, source, 0, std::nullopt, ctx);
}

// A whole-file answer: only a 200 starts the file from byte 0.
AttemptStep<AcceptedAnswer> accept_whole_file(OpenedResponse opened, const TransferSource& source) {
  const long status = opened.head.status;
  if (status != 200) {
    CmdError error = http_status_error(status);
    return std::unexpected(is_retried_status(status) ? AttemptOutcome::retry(std::move(error))
                                                     : AttemptOutcome::fatal(std::move(error)));
  }
  const std::uint64_t expected = QN_TRY(whole_file_size(opened.head, source));
  return AcceptedAnswer{std::move(opened), 0, expected};
}

// Asks for the rest of the file and decides whether the answer continues the saved bytes; a
// resume the server does not confirm starts the file over.
AttemptStep<AcceptedAnswer> request_file(net::HttpClient& client, const TransferSource& source,
                                         const ResumePoint& point, const DownloadCtx& ctx) {
  OpenedResponse opened = QN_TRY(send_request(client, source, point.offset, point.validator, ctx));
  if (point.offset != 0) {
    const long status = opened.head.status;
    const auto total = continued_total(opened.head, source, point);
    if (status == 206 && total) return AcceptedAnswer{std::move(opened), point.offset, *total};
    if (status == 206 || status == 412 || status == 416) opened = QN_TRY(request_from_start(client, source, ctx));
  }
  return accept_whole_file(std::move(opened), source);
}

// The first block of the body; an empty body, or one that already overruns the announced
// size, is no answer.
AttemptStep<std::string> first_block(ChunkReceiver& receiver, const AcceptedAnswer& answer, const DownloadCtx& ctx) {
  std::optional<std::string> first = QN_TRY(recv_chunk(receiver, ctx.state, ctx.timings));
  if (!first || (answer.expected != 0 && first->size() > answer.expected - answer.offset)) {
    return std::unexpected(AttemptOutcome::retry(make_empty_response_error()));
  }
  return std::move(*first);
}

void announce_phase(RetryTracker& tracker, std::uint64_t offset, bool fallback) {
  if (offset == 0 && tracker.bytes_before != 0) {
    emit_phase_status(tracker, StatusPhase::restarting, 0);
  } else if (fallback) {
    emit_phase_status(tracker, StatusPhase::fallback, offset);
  }
}

AttemptStep<platform::File> open_part_file(const CompanionPaths& paths, std::uint64_t offset) {
  auto part = platform::open_file(paths.part, offset == 0 ? platform::FileOpen::write_truncate
                                                          : platform::FileOpen::write_existing);
  if (!part) return std::unexpected(AttemptOutcome::fatal(make_open_part_error(part.error())));
  return std::move(*part);
}

// From the block after the first one, the reader writes the body into the part file itself,
// through a handle of its own, never past the announced size. Without such a handle it hands
// over bytes as before.
void let_reader_write(ChunkReceiver& receiver, const platform::File& part, std::uint64_t done,
                      std::uint64_t expected) {
  auto own = part.duplicate();
  if (!own) return receiver.channel().decline_target();
  const std::uint64_t room = expected != 0 ? expected - done : std::numeric_limits<std::uint64_t>::max();
  receiver.channel().set_target(
      {.file = std::make_shared<platform::File>(std::move(*own)), .offset = done, .room = room});
}

// Writes bytes the reader handed over at their place; the count.
AttemptStep<std::uint64_t> write_bytes(platform::File& part, ChunkReceiver& receiver, std::string block,
                                       std::uint64_t done, std::uint64_t expected) {
  // Never past the size the answer announced: the rest of such a body is not the file's.
  if (expected != 0 && block.size() > expected - done) {
    return std::unexpected(AttemptOutcome::retry(make_empty_response_error()));
  }
  if (auto written = part.write_all_at(block, done); !written) {
    return std::unexpected(AttemptOutcome::fatal(make_write_error(written.error())));
  }
  const std::uint64_t length = block.size();
  receiver.recycle(std::move(block));
  return length;
}

// The bytes a piece of the body put into the part file.
AttemptStep<std::uint64_t> store_piece(platform::File& part, ChunkReceiver& receiver, BodyPiece piece,
                                       std::uint64_t done, std::uint64_t expected) {
  if (auto* written = std::get_if<Written>(&piece)) return written->length;
  if (std::holds_alternative<Overrun>(piece)) return std::unexpected(AttemptOutcome::retry(make_empty_response_error()));
  return write_bytes(part, receiver, std::move(std::get<std::string>(piece)), done, expected);
}

// Writes the body from the first block on at its place in the part file; the bytes present
// at its end.
AttemptStep<std::uint64_t> write_body(platform::File& part, WriteBehind& behind, ChunkReceiver& receiver,
                                      std::string first, const AcceptedAnswer& answer,
                                      const ProgressReporter& reporter, RetryTracker& tracker) {
  const DownloadCtx& ctx = tracker.ctx;
  report_progress(reporter, answer.offset);
  std::uint64_t done = answer.offset;
  auto last_report = Clock::now();
  std::optional<BodyPiece> piece = BodyPiece(std::move(first));
  bool first_written = false;
  while (piece) {
    const std::uint64_t length = QN_TRY(store_piece(part, receiver, std::move(*piece), done, answer.expected));
    done += length;
    if (!std::exchange(first_written, true)) let_reader_write(receiver, part, done, answer.expected);
    behind.wrote(length);
    note_transferring(tracker, done);
    if (Clock::now() - last_report >= ctx.timings.single_progress_interval) {
      report_progress(reporter, done);
      last_report = Clock::now();
    }
    piece = QN_TRY(recv_piece(receiver, ctx.state, ctx.timings));
  }
  report_progress(reporter, done);
  return done;
}

// A complete part file is put on disk and closed; a short one is kept for the next attempt.
AttemptStep<void> complete_part_file(platform::File& part, WriteBehind& behind, std::uint64_t done,
                                     std::uint64_t expected) {
  if (expected != 0 && done != expected) {
    (void)part.close();
    return std::unexpected(AttemptOutcome::retry(closed_early_error(done, expected)));
  }
  // The rename makes the file the package; its bytes must be on disk before that.
  QN_TRY(as_save_step(behind.finish()));
  QN_TRY(as_save_step(part.flush_to_disk()));
  if (auto closed = part.close(); !closed) return std::unexpected(AttemptOutcome::fatal(make_write_error(closed.error())));
  return {};
}

// The attempt's steps; the bytes of the finished package.
AttemptStep<std::uint64_t> transfer_single_stream(net::HttpClient& client, const TransferSource& source,
                                                  const std::filesystem::path& package, RetryTracker& tracker,
                                                  bool fallback) {
  DownloadCtx& ctx = tracker.ctx;
  const CompanionPaths paths = companion_paths(package);

  const ResumePoint point = QN_TRY(find_resume_point(paths, source));
  QN_TRY(ensure_attempt_not_stopped(ctx.state));
  AcceptedAnswer answer = QN_TRY(request_file(client, source, point, ctx));
  const auto etag_value = answer.response.head.header("etag");
  answer.response.channel->hold_after_first();
  ChunkReceiver receiver = spawn_body_reader(std::move(answer.response));
  std::string first = QN_TRY(first_block(receiver, answer, ctx));
  announce_phase(tracker, answer.offset, fallback);
  QN_TRY(ensure_attempt_not_stopped(ctx.state));

  platform::File part = QN_TRY(open_part_file(paths, answer.offset));
  QN_TRY(prepare_companions(paths, source, point, answer.offset, part, etag_value));
  WriteBehind behind(part);
  const ProgressReporter reporter(answer.expected, ctx, source.source_text());
  const std::uint64_t done = QN_TRY(write_body(part, behind, receiver, std::move(first), answer, reporter, tracker));
  QN_TRY(complete_part_file(part, behind, done, answer.expected));
  const auto* store = source.store();
  QN_TRY(as_fatal(finalize_download(package, store ? std::optional(*store) : std::nullopt)));
  return done;
}

}  // namespace

AttemptOutcome download_single_stream(net::HttpClient& client, const TransferSource& source,
                                      const std::filesystem::path& package, RetryTracker& tracker, bool fallback) {
  auto done = transfer_single_stream(client, source, package, tracker, fallback);
  if (!done) return std::move(done).error();
  return AttemptOutcome::done(*done);
}

}  // namespace qn::download
