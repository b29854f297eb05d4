/*
 * Answers a request for a file, with the faults of a scenario applied. answer_file lets
 * plan_file_answer settle status and range, sets the headers, and for an answer with a body hands
 * the library a BodyStream. The library then calls write_some piece by piece, and there the stall,
 * cut and rate take effect. Each stream has its own state, but the stop signal is held by
 * reference and must outlive it.
 */
#include "file_answer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "connection_cuts.hpp"

namespace qn::world {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t k_read_block = 65536;
// Smaller than the unpaced block so that a limited rate comes out in finer steps: at 16384 bytes
// per second, one piece each second.
constexpr std::uint64_t k_paced_block = 16384;

std::optional<std::string> header_of(const httplib::Request& req, const char* name) {
  if (!req.has_header(name)) return std::nullopt;
  return req.get_header_value(name);
}

// One streamed body; lives as long as the library holds the provider.
class BodyStream {
 public:
  BodyStream(const ByteSource& source, std::uint64_t start, const Effects& effects, const SSL* ssl, const StopSignal& stop)
      : source_(source), start_(start), effects_(effects), ssl_(ssl), stop_(stop), began_(Clock::now()) {}
  ~BodyStream() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The stream owns its descriptor; a copy would close it a second time.
  BodyStream(const BodyStream&) = delete;
  BodyStream& operator=(const BodyStream&) = delete;

  // Writes the next piece at `offset` of the body; false ends the response (and, with bytes
  // still owed, the connection).
  bool write_some(std::uint64_t offset, std::uint64_t length, httplib::DataSink& sink) {
    if (stop_.stopped()) return false;
    // The stall is tested before the cut, so with both at one offset the connection first hangs
    // and then ends. The flag makes the stall happen once, though later offsets also satisfy the
    // condition.
    if (effects_.stall_at && !stalled_ && offset >= *effects_.stall_at) {
      stalled_ = true;
      if (!stop_.wait_for(std::chrono::milliseconds(effects_.stall_ms))) return false;
    }
    if (effects_.cut_at && offset >= *effects_.cut_at) {
      if (effects_.cut_reset) reset_connection(ssl_);
      return false;
    }
    std::uint64_t n = std::min(length, effects_.rate ? k_paced_block : k_read_block);
    // Ends a piece exactly on the next boundary, so no byte beyond it goes out early. With a stall
    // at 100000, a cut at 150000 and no rate, the pieces are 65536, 34464, the stall, 50000, the
    // cut.
    for (const auto& boundary : {effects_.stall_at, effects_.cut_at}) {
      if (boundary && offset < *boundary) n = std::min(n, *boundary - offset);
    }
    if (!read(offset, n)) return false;
    if (effects_.rate) {
      // The due time comes from all bytes since the start, not from the last piece, so small
      // delays do not add up. At 16384 bytes per second the third full piece is due after 3
      // seconds. Time spent in a stall counts too, so the stream catches up afterwards.
      const auto due = began_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                    static_cast<double>(sent_ + n) / static_cast<double>(effects_.rate)));
      if (!stop_.wait_until(due)) return false;
    }
    if (!sink.write(buffer_.data(), static_cast<size_t>(n))) return false;
    sent_ += n;
    return true;
  }

 private:
  bool read(std::uint64_t offset, std::uint64_t n) {
    buffer_.resize(static_cast<size_t>(n));
    // Offsets from the library count from the start of the body, which for a range lies `start_`
    // bytes into the source.
    const std::uint64_t at = start_ + offset;
    if (source_.bytes) {
      if (at + n > source_.bytes->size()) return false;
      std::copy_n(source_.bytes->data() + at, n, buffer_.data());
      return true;
    }
    // Opened at the first read, so a stream cut at offset 0 never touches the file. The path must
    // be set whenever there are no bytes in memory.
    if (fd_ < 0) fd_ = ::open(source_.path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    std::uint64_t done = 0;
    // pread may return less than asked for, so the loop goes on until the piece is whole.
    while (done < n) {
      const ssize_t got = ::pread(fd_, buffer_.data() + done, static_cast<size_t>(n - done), static_cast<off_t>(at + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // the file shrank under us
      done += static_cast<std::uint64_t>(got);
    }
    return true;
  }

  ByteSource source_;
  std::uint64_t start_;
  Effects effects_;
  const SSL* ssl_;
  const StopSignal& stop_;
  Clock::time_point began_;
  int fd_ = -1;
  bool stalled_ = false;
  std::uint64_t sent_ = 0;
  std::vector<char> buffer_;
};

}  // namespace

int answer_file(const httplib::Request& req, httplib::Response& res, const FileServing& file, const Effects& effects,
                const StopSignal& stop) {
  FileFacts facts = file.facts;
  // Replaced before planning, so the request's conditions are judged against the same ETag the
  // client is sent.
  if (effects.etag) facts.etag = *effects.etag;
  const FileConditions conditions{.range = header_of(req, "Range"),
                                  .if_range = header_of(req, "If-Range"),
                                  .if_none_match = header_of(req, "If-None-Match")};
  const RangeFaults range_faults{.ignore_range = effects.ignore_range,
                                 .range_shift = effects.range_shift,
                                 .range_total = effects.range_total};
  const FileAnswer answer = plan_file_answer(conditions, facts, range_faults);

  res.status = answer.status;
  if (facts.etag) res.set_header("ETag", *facts.etag);
  res.set_header("Accept-Ranges", facts.ranges ? "bytes" : "none");
  if (answer.content_range) res.set_header("Content-Range", *answer.content_range);
  for (const auto& [name, value] : file.headers) res.set_header(name, value);

  const bool head = req.method == "HEAD";
  // Only a HEAD answer can state a false length; a GET states the planned length of its body,
  // which the provider is then asked to deliver.
  const std::uint64_t stated = head ? effects.content_length.value_or(answer.body_length) : answer.body_length;
  if (head || stated == 0 || answer.status == 304 || answer.status == 416) {
    res.set_header("Content-Type", file.content_type);
    res.set_header("Content-Length", std::to_string(answer.status == 304 || answer.status == 416 ? 0 : stated));
    return answer.status;
  }
  // Shared because the library's callback must be copyable while the stream is not; the captured
  // pointer also keeps it alive after this function returns.
  auto stream = std::make_shared<BodyStream>(file.source, answer.body_start, effects, req.ssl, stop);
  // The full length is announced even when a cut is planned, so the client can tell that the body
  // ended early.
  res.set_content_provider(static_cast<size_t>(stated), file.content_type,
                           [stream](size_t offset, size_t length, httplib::DataSink& sink) {
                             return stream->write_some(offset, length, sink);
                           });
  return answer.status;
}

}  // namespace qn::world
