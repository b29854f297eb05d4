/*
 * Runs one segmented attempt from probe to finished package. The probe identifies the file, a plan
 * is chosen from what earlier attempts left on disk, and the part file is brought to full size
 * before worker threads fill it. The workers share one table of cursors, which is saved after they
 * have all been joined and before their outcomes are judged, so a failed or stopped attempt keeps
 * its progress. Each step returns either its value or the AttemptOutcome that ends the attempt.
 */
#include "download/segmented_transfer.hpp"

#include <algorithm>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "download/attempt_reports.hpp"
#include "download/attempt_steps.hpp"
#include "download/companion_files.hpp"
#include "download/companion_paths.hpp"
#include "download/finalize.hpp"
#include "download/segment_worker.hpp"
#include "download/segmented_probe.hpp"
#include "download/segments_file.hpp"
#include "download/segments_readings.hpp"
#include "download/transfer_errors.hpp"
#include "platform/entry_facts.hpp"
#include "platform/file.hpp"
#include "platform/os_error.hpp"

namespace qn::download {
namespace {

constexpr std::uint64_t k_bytes_per_worker = 67'108'864;  // 64 MiB
constexpr std::uint64_t k_bytes_per_segment = 8'388'608;  // 8 MiB

constexpr Text k_cannot_create{"无法创建下载文件", "Unable to create download file"};
constexpr Text k_cannot_allocate{"无法预分配下载空间", "Unable to pre-allocate disk space"};

// Rounds up without adding to size first, which could overflow: 16,777,217 bytes in blocks of
// 8,388,608 make 2 + 1 = 3.
std::uint64_t blocks_of(std::uint64_t size, std::uint64_t block) { return size / block + (size % block != 0 ? 1 : 0); }

AttemptOutcome io_failure(const Text& message, const std::error_code& error) {
  return AttemptOutcome::fatal(CmdError{"IO_ERROR", std::string(pick(message)), platform::os_error_text(error)});
}

// The stored plan when it is this file's, a plan that keeps a single stream's contiguous bytes,
// or a fresh one (after the files it cannot use are deleted).
std::vector<SegmentRecord> choose_plan(const CompanionPaths& paths, const RangedFile& file, std::uint64_t count) {
  std::uint64_t part_length = 0;
  if (auto part = platform::entry_facts_no_follow(paths.part); part && part->kind == platform::FileKind::regular) {
    part_length = part->size;
  }
  const auto saved_validator = read_validator(paths.package);
  const SegmentsFileRead stored = read_segments_file(paths.segments);
  // A plan that can be read but does not fit costs the part file too, because nothing else tells
  // which of its ranges were written. A missing, unreadable or non-UTF-8 plan falls through to the
  // test for contiguous bytes below.
  if (stored.state == SegmentsFileRead::State::present && is_valid_utf8(stored.bytes)) {
    if (auto plan = reusable_segment_plan(stored.bytes, file.size, file.validator, part_length)) return plan->segments;
    (void)remove_if_present(paths.segments);
    (void)remove_if_present(paths.part);
    return plan_fresh_segments(file.size, count);
  }
  // Only a part file shorter than the whole counts as one contiguous run. One pre-allocated for
  // segments already has full length, so if its plan is lost it fails this test and its unwritten
  // gaps are not taken for saved bytes.
  if (part_length > 0 && part_length < file.size && saved_validator == file.validator) {
    return plan_resume_segments(part_length, file.size, count);
  }
  (void)remove_if_present(paths.part);
  return plan_fresh_segments(file.size, count);
}

std::size_t unfinished_count(const std::vector<SegmentRecord>& plan) {
  return static_cast<std::size_t>(std::count_if(plan.begin(), plan.end(), [](const auto& r) { return !r.finished(); }));
}

bool all_finished(const std::vector<SegmentRecord>& records) {
  return std::all_of(records.begin(), records.end(), [](const auto& r) { return r.finished(); });
}

// Runs the workers on threads of their own and waits for all of them. A worker that cannot be
// started ends as a retried failure, so the attempt still ends in order.
std::vector<std::optional<AttemptOutcome>> run_workers(std::size_t active, SegmentShared& shared,
                                                       net::HttpClient& client, const TransferSource& source,
                                                       RetryTracker& tracker) {
  // Sized before the first thread starts and not resized afterwards: each worker writes only its
  // own element, so no lock is needed, and the joins make the results visible here.
  std::vector<std::optional<AttemptOutcome>> outcomes(active);
  std::vector<std::thread> threads;
  // With the room reserved, emplace_back does not reallocate while threads are already running.
  threads.reserve(active);
  for (std::size_t i = 0; i < active; ++i) {
    try {
      // The index is copied because the loop goes on changing it; the references stay valid
      // because every thread is joined before this function returns.
      threads.emplace_back([&, i] {
        try {
          outcomes[i] = run_segment_worker(shared, client, source, tracker);
        } catch (...) {
          // An exception that left the thread function would end the process, so it becomes an
          // outcome, and the flag tells the other workers to give up.
          shared.abort.store(true);
          outcomes[i] = AttemptOutcome::retry(cdn_network_error("segment worker failed"));
        }
      });
    } catch (...) {
      outcomes[i] = AttemptOutcome::retry(cdn_network_error("unable to start a segment worker"));
      shared.abort.store(true);
    }
  }
  // Joining also happens after a failed start, since destroying a joinable std::thread terminates
  // the process.
  for (auto& thread : threads) thread.join();
  return outcomes;
}

// The part file at its full size, with the plan and the validator that vouch for its bytes.
AttemptStep<platform::File> prepare_part_file(const CompanionPaths& paths, const RangedFile& file,
                                              const std::vector<SegmentRecord>& plan) {
  auto part = platform::open_file(paths.part, platform::FileOpen::read_write_create);
  if (!part) return std::unexpected(io_failure(k_cannot_create, part.error()));
  // The length is set before the plan is written because a stored plan is reused only with a part
  // file of full size. If the attempt is cut off between the two, the next one finds a full-length
  // file without a plan and starts afresh.
  if (auto sized = part->set_length(file.size); !sized) {
    return std::unexpected(io_failure(k_cannot_allocate, sized.error()));
  }
  QN_TRY(as_save_step(write_segments_meta(paths.segments, file.size, file.validator, plan)));
  QN_TRY(as_save_step(write_companion(paths.part_etag, file.validator)));
  return std::move(*part);
}

// Reports what is saved and decides how many workers run; the count.
std::size_t announce_workers(RetryTracker& tracker, const ProgressReporter& reporter,
                             const std::vector<SegmentRecord>& plan, const SegmentCounts& counts) {
  const std::uint64_t saved = saved_bytes(plan);
  // Earlier attempts had shown progress that this plan cannot use, so the fall back to zero is
  // announced before it is reported.
  if (saved == 0 && tracker.bytes_before > 0) emit_phase_status(tracker, StatusPhase::restarting, 0);
  report_progress(reporter, saved);
  const std::size_t unfinished = unfinished_count(plan);
  // A thread without a record to claim would be useless: 5 wanted workers with 3 unfinished
  // records give 3. With none unfinished no thread starts, and the complete table goes on to be
  // finalised.
  const std::size_t active = std::min<std::size_t>({counts.workers, unfinished, k_max_segment_workers});
  if (unfinished > 0) {
    tracker.ctx.write_log(fmt::format("[download] parallel range mode: {} active workers, resumed {} / {} bytes", active,
                                      saved, reporter.total()));
  }
  return active;
}

// Puts the workers' bytes on disk before the table that vouches for them; the table saved.
AttemptStep<std::vector<SegmentRecord>> save_written_segments(WriteBehind& behind, platform::File& part,
                                                              const SegmentShared& shared) {
  QN_TRY(as_save_step(behind.finish()));
  QN_TRY(as_save_step(part.flush_to_disk()));
  QN_TRY(as_save_step(persist_segments(shared)));
  // The workers have been joined by now, so this snapshot holds the same cursors as the table just
  // written.
  return segment_snapshot(shared);
}

// A stop outweighs whatever the workers returned; then the first worker failure in the order
// they were started.
AttemptStep<void> judge_workers(const DownloadState& state, const std::vector<std::optional<AttemptOutcome>>& outcomes) {
  QN_TRY(ensure_attempt_not_stopped(state));
  for (const auto& outcome : outcomes) {
    // An empty outcome is a worker that gave up because another had failed; it is skipped, as the
    // cause stands in that other worker's element.
    if (outcome && outcome->kind != AttemptKind::Done) return std::unexpected(*outcome);
  }
  return {};
}

// A complete table becomes the package; anything less is retried from where it stands.
AttemptStep<void> finish_segments(const std::filesystem::path& package, const TransferSource& source,
                                  const std::vector<SegmentRecord>& table, std::uint64_t done, std::uint64_t size) {
  if (!all_finished(table) || done != size) {
    return std::unexpected(AttemptOutcome::retry(segmented_incomplete_error(done, size)));
  }
  return as_fatal(finalize_download(package, source.store() ? std::optional(*source.store()) : std::nullopt));
}

// The attempt's steps; the size of the finished package.
AttemptStep<std::uint64_t> transfer_segmented(net::HttpClient& client, const TransferSource& source,
                                              const std::filesystem::path& package, RetryTracker& tracker,
                                              std::uint32_t connections) {
  const CompanionPaths paths = companion_paths(package);
  const RangedFile file = QN_TRY(probe_ranged_file(client, source, package, tracker));
  const SegmentCounts counts = segment_counts(file.size, connections);
  const std::vector<SegmentRecord> plan = choose_plan(paths, file, counts.segments);
  platform::File part = QN_TRY(prepare_part_file(paths, file, plan));

  const ProgressReporter reporter(file.size, tracker.ctx, source.source_text());
  const std::size_t active = announce_workers(tracker, reporter, plan, counts);
  WriteBehind behind(part);
  // Holds references to part, reporter and behind, so it must be declared after them in order to
  // be destroyed first.
  SegmentShared shared(plan, part, paths.segments, file.size, file.validator, file.expected_etag, reporter, behind);
  const auto outcomes = run_workers(active, shared, client, source, tracker);

  // Saving comes before judge_workers so that a stop or a worker failure does not lose the bytes
  // already fetched. If saving itself fails, that error ends the attempt, whatever the workers
  // returned.
  const std::vector<SegmentRecord> table = QN_TRY(save_written_segments(behind, part, shared));
  const std::uint64_t done = saved_bytes(table);
  report_progress(reporter, done);
  (void)part.close();
  QN_TRY(judge_workers(tracker.ctx.state, outcomes));
  QN_TRY(finish_segments(package, source, table, done, file.size));
  return file.size;
}

}  // namespace

SegmentCounts segment_counts(std::uint64_t size, std::uint32_t connections) {
  // Zero connections count as one. For 100 MiB and 4 connections, 2 blocks of 64 MiB give 2
  // workers and 13 blocks of 8 MiB give 13 segments. The connections outweigh the minimum of two
  // workers, so 1 connection gives 1 worker. The cap of k_max_segment_workers is applied later, in
  // announce_workers.
  const std::uint64_t wanted = std::max<std::uint64_t>(connections, 1);
  return {.workers = std::min(std::max<std::uint64_t>(blocks_of(size, k_bytes_per_worker), 2), wanted),
          .segments = std::max(wanted, std::min(blocks_of(size, k_bytes_per_segment), k_max_segment_count))};
}

AttemptOutcome download_segmented(net::HttpClient& client, const TransferSource& source,
                                  const std::filesystem::path& package, RetryTracker& tracker, std::uint32_t connections) {
  auto size = transfer_segmented(client, source, package, tracker, connections);
  if (!size) return std::move(size).error();
  return AttemptOutcome::done(*size);
}

}  // namespace qn::download
