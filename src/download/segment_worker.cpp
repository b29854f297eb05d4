/*
 * Downloads the records of a segment plan with several workers that share one SegmentShared. Each
 * worker draws the next index from the table, requests the rest of that record and moves its
 * cursor as blocks reach the part file. The cursors feed both the progress total and the saved
 * plan, from which a later attempt can resume. The first failing worker sets `abort`; the others
 * notice it between blocks or records and leave without an outcome. The shared plan must be set up
 * before the first worker starts.
 */
#include "download/segment_worker.hpp"

#include <memory>
#include <variant>

#include <fmt/format.h>

#include "download/attempt_steps.hpp"
#include "download/body_reader.hpp"
#include "download/response_headers.hpp"
#include "download/segments_file.hpp"
#include "download/transfer_errors.hpp"
#include "platform/file.hpp"

namespace qn::download {
namespace {

using Clock = SegmentShared::Clock;

// How one record's request ended.
enum class RecordEnd { finished, failed, aborted };

struct RecordResult {
  RecordEnd end = RecordEnd::finished;
  AttemptOutcome outcome;
};

RecordResult failed(AttemptOutcome outcome) { return {RecordEnd::failed, std::move(outcome)}; }
RecordResult aborted() { return {RecordEnd::aborted, {}}; }

// Lets one caller through per interval. A worker that finds the mutex taken does not wait, since
// another is making the same check and blocks should keep flowing.
bool clock_due(std::mutex& mutex, Clock::time_point& clock, std::chrono::milliseconds interval) {
  std::unique_lock lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  const auto now = Clock::now();
  if (now < clock || now - clock < interval) return false;
  clock = now;
  return true;
}

// The answer to a range request, judged before its body is read.
std::optional<AttemptOutcome> judge_answer(const net::HttpHead& head, const SegmentShared& shared,
                                           const TransferSource& source, std::uint64_t cursor) {
  const long status = head.status;
  // For a Store address these two statuses mean a new address is needed, so they end as Expired;
  // from the CDN they go through the general status handling below.
  if (source.is_store() && (status == 401 || status == 403)) return AttemptOutcome::expired(store_http_status_error(status));
  const auto etag = response_etag(head);
  // A missing ETag on either side is not a change; only two differing values are.
  const bool etag_changed = shared.expected_etag && etag && *etag != *shared.expected_etag;
  if (status == 206) {
    if (etag_changed) return AttemptOutcome::changed();
    const auto total = parse_content_range(head, cursor);
    // A 206 that does not start at the cursor or names another total cannot be placed in the file,
    // so it is treated as missing range support.
    if (!total || *total != shared.size) return AttemptOutcome::no_ranges();
    return std::nullopt;
  }
  // With If-Range a server sends the whole file as 200 when its ETag no longer matches. A 200
  // without a visible change means the range was ignored.
  if (status == 200) return etag_changed ? AttemptOutcome::changed() : AttemptOutcome::no_ranges();
  if (status == 412 || status == 416) return AttemptOutcome::changed();
  CmdError error = http_status_error(status);
  return is_retried_status(status) ? AttemptOutcome::retry(std::move(error)) : AttemptOutcome::fatal(std::move(error));
}

// One writer at a time: the file system serialises writes to one file anyway, and writers
// kept waiting here sleep, where inside the kernel they spin on the file's lock.
platform::OsResult<void> write_block(SegmentShared& shared, std::string_view bytes, std::uint64_t offset) {
  std::lock_guard lock(shared.write_mutex);
  return shared.part.write_all_at(bytes, offset);
}

void after_block(SegmentShared& shared, RetryTracker& tracker, std::uint64_t length) {
  // fetch_add returns the old sum, so `length` is added again to get the total including this
  // block.
  const std::uint64_t done = shared.done.fetch_add(length) + length;
  shared.behind.wrote(length);
  note_transferring(tracker, done);
  const DownloadTimings& timings = tracker.ctx.timings;
  if (clock_due(shared.progress_clock_mutex, shared.progress_clock, timings.segment_progress_interval)) {
    // Loads the sum again, because other workers may have added blocks since.
    report_progress(shared.reporter, shared.done.load());
  }
  // A failed save does not end the transfer; a later due interval saves again.
  if (clock_due(shared.save_clock_mutex, shared.save_clock, timings.segment_save_interval)) {
    (void)persist_segments(shared);
  }
}

RecordResult fetch_record(SegmentShared& shared, SegmentSlot& slot, net::HttpClient& client,
                          const TransferSource& source, RetryTracker& tracker) {
  DownloadState& state = tracker.ctx.state;
  const DownloadTimings& timings = tracker.ctx.timings;
  net::HttpRequest request;
  request.url = source.url();
  // The end of an HTTP range is inclusive: cursor 1000 and end 2000 ask for bytes=1000-1999. The
  // cursor must be below the end, which run_segment_worker checks first.
  request.headers.emplace_back("Range", fmt::format("bytes={}-{}", slot.cursor.load(), slot.end - 1));
  if (shared.expected_etag) request.headers.emplace_back("If-Range", *shared.expected_etag);

  auto opened = open_response(client, request, state, timings);
  if (!opened) return failed(send_failure_outcome(opened.error(), state, timings));
  if (auto refused = judge_answer(opened->head, shared, source, slot.cursor.load())) return failed(std::move(*refused));

  // Set before the reader starts, because the response is moved into it. `room` keeps its writes
  // inside this record, and write_mutex is shared with write_block so that both ways of writing
  // take turns.
  if (shared.reader_part) {
    const std::uint64_t cursor = slot.cursor.load();
    opened->channel->set_target(
        {.file = shared.reader_part, .offset = cursor, .room = slot.end - cursor, .serialise = &shared.write_mutex});
  }
  ChunkReceiver receiver = spawn_body_reader(std::move(*opened));
  if (shared.abort.load()) return aborted();
  for (;;) {
    if (shared.abort.load()) return aborted();
    auto piece = recv_piece(receiver, state, timings);
    if (!piece) return failed(std::move(piece.error()));
    const std::uint64_t cursor = slot.cursor.load();
    if (!*piece) {
      // The body ended before the record was full. The cursor already covers what arrived, so a
      // retry asks only for the rest.
      if (cursor < slot.end) return failed(AttemptOutcome::retry(segment_closed_early_error(cursor, slot.end)));
      return {};
    }
    // Bytes after the record is exactly filled belong to nobody; the response is dropped.
    if (cursor == slot.end) return {};
    // Comes after the full-record test, so surplus data behind a filled record does not fail it.
    if (std::holds_alternative<Overrun>(**piece)) return failed(AttemptOutcome::no_ranges());
    std::uint64_t length = 0;
    // The reader has already put this block into the file; only the cursor and the counters are
    // left to update.
    if (auto* written = std::get_if<Written>(&**piece)) {
      length = written->length;
    } else {
      std::string& bytes = std::get<std::string>(**piece);
      // Checked before writing, because the surplus would land in the range of the next record,
      // which another worker may be filling.
      if (bytes.size() > slot.end - cursor) return failed(AttemptOutcome::no_ranges());
      if (auto written_here = write_block(shared, bytes, cursor); !written_here) {
        return failed(AttemptOutcome::fatal(make_write_error(written_here.error())));
      }
      length = bytes.size();
      // The length is taken first, since the buffer is moved back to the reader for reuse.
      receiver.recycle(std::move(bytes));
    }
    // Moved only after the block was written, so a saved plan does not claim bytes that were never
    // handed to the file.
    slot.cursor.store(cursor + length);
    after_block(shared, tracker, length);
  }
}

// The readers write their blocks through a handle of their own, which stays valid for a
// reader that outlives the attempt (it writes nothing more once its receiver is gone).
std::shared_ptr<platform::File> reader_handle(const platform::File& part) {
  auto own = part.duplicate();
  // Without a handle of its own the reader gets no target, and fetch_record writes the blocks it
  // receives itself.
  if (!own) return nullptr;
  return std::make_shared<platform::File>(std::move(*own));
}

}  // namespace

SegmentShared::SegmentShared(const std::vector<SegmentRecord>& plan, platform::File& part_file,
                             std::filesystem::path segments_file, std::uint64_t total_size, std::string validator_text,
                             std::optional<std::string> etag, const ProgressReporter& progress_reporter,
                             WriteBehind& write_behind)
    : table(plan.size()),
      progress_clock(Clock::now()),
      save_clock(Clock::now()),
      part(part_file),
      behind(write_behind),
      reader_part(reader_handle(part_file)),
      segments_path(std::move(segments_file)),
      size(total_size),
      validator(std::move(validator_text)),
      expected_etag(std::move(etag)),
      reporter(progress_reporter) {
  // The slots hold atomic cursors and cannot be copied in, so the table is created at full size
  // and filled field by field.
  for (std::size_t i = 0; i < plan.size(); ++i) {
    table[i].start = plan[i].start;
    table[i].cursor.store(plan[i].cursor);
    table[i].end = plan[i].end;
  }
  // Resumed bytes count from the start: records 0..4 finished and 4..8 at cursor 6 begin with 6
  // done.
  done.store(saved_bytes(plan));
}

// Workers may go on while this reads, so the cursors can stem from slightly different moments.
// Each is still valid for its own record, and start and end stay fixed.
std::vector<SegmentRecord> segment_snapshot(const SegmentShared& shared) {
  std::vector<SegmentRecord> records;
  records.reserve(shared.table.size());
  for (const auto& slot : shared.table) {
    records.push_back({.start = slot.start, .cursor = slot.cursor.load(), .end = slot.end});
  }
  return records;
}

platform::OsResult<void> persist_segments(const SegmentShared& shared) {
  return write_segments_meta(shared.segments_path, shared.size, shared.validator, segment_snapshot(shared));
}

std::optional<AttemptOutcome> run_segment_worker(SegmentShared& shared, net::HttpClient& client,
                                                 const TransferSource& source, RetryTracker& tracker) {
  DownloadState& state = tracker.ctx.state;
  for (;;) {
    if (shared.abort.load()) return std::nullopt;
    // A stop is returned without setting `abort`; each worker makes this check for itself.
    if (auto go_on = ensure_attempt_not_stopped(state); !go_on) return go_on.error();
    const std::size_t index = shared.next.fetch_add(1);
    // Says only that no record is left to draw; other workers may still be busy with theirs.
    if (index >= shared.table.size()) return AttemptOutcome::done(0);
    SegmentSlot& slot = shared.table[index];
    // Skips records finished in an earlier attempt and the empty head of a plan resumed at 0, for
    // which `end - 1` would wrap.
    if (slot.cursor.load() >= slot.end) continue;

    RecordResult result = fetch_record(shared, slot, client, source, tracker);
    if (result.end == RecordEnd::finished) continue;
    if (result.end == RecordEnd::aborted) return std::nullopt;
    // Only the first failure reaches the attempt's outcome.
    if (shared.abort.exchange(true)) return std::nullopt;
    return std::move(result.outcome);
  }
}

}  // namespace qn::download
