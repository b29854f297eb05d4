/*
 * Reads the stored plan's bytes and answers four different questions about them. Each answer
 * parses the bytes anew and then applies its own test of fit, so a plan refused by one may still
 * count for another.
 */
#include "download/segments_readings.hpp"

#include <nlohmann/json.hpp>

#include "core/json_document.hpp"
#include "download/segments_file.hpp"
#include "platform/file.hpp"

namespace qn::download {
namespace {

// Below this a package is fetched over one stream, so its plan is read as one stream would.
constexpr std::uint64_t k_contiguous_below = 16'777'216;

}  // namespace

SegmentsFileRead read_segments_file(const std::filesystem::path& path) {
  auto bytes = platform::read_whole_file(path, k_max_document_bytes);
  if (bytes) return {.state = SegmentsFileRead::State::present, .bytes = std::move(*bytes), .error = {}};
  // Kept apart from other errors so that callers can tell an absent plan from one that could not
  // be read.
  if (bytes.error() == std::errc::no_such_file_or_directory) {
    return {.state = SegmentsFileRead::State::missing, .bytes = {}, .error = bytes.error()};
  }
  return {.state = SegmentsFileRead::State::failed, .bytes = {}, .error = bytes.error()};
}

std::uint64_t single_stream_resume_offset(std::string_view bytes, std::uint64_t part_length,
                                          std::string_view validator) {
  return first_unfinished_cursor(keep_valid_segments(read_segments_meta(bytes), part_length, validator));
}

std::uint64_t counted_saved_bytes(std::string_view bytes, std::uint64_t part_length) {
  auto meta = read_segments_meta(bytes);
  if (!meta) return 0;
  // Copied before meta is moved from. Checking the plan against its own etag leaves out the
  // comparison with the current validator.
  const std::string etag = meta->etag;
  auto valid = keep_valid_segments(std::move(meta), part_length, etag);
  return valid ? saved_bytes(valid->segments) : 0;
}

std::optional<SegmentsMeta> reusable_segment_plan(std::string_view bytes, std::uint64_t size,
                                                  std::string_view validator, std::uint64_t part_length) {
  // Segments are written into a part file of full size, so a plan beside a shorter one does not
  // describe it.
  if (part_length != size) return std::nullopt;
  return keep_valid_segments(read_segments_meta(bytes), size, validator);
}

std::optional<std::uint64_t> estimated_saved_bytes(std::string_view bytes, std::uint64_t length,
                                                   std::string_view etag, std::uint64_t part_length) {
  auto meta = read_segments_meta(bytes);
  if (!meta || part_length != length || !segments_meta_valid(*meta, length, etag)) return std::nullopt;
  // With starts 0 and 5,000,000 and cursors 2,000,000 and 6,000,000, a small package counts
  // 2,000,000 bytes; a large one would count 3,000,000.
  if (length < k_contiguous_below) return first_unfinished_cursor(meta);
  return saved_bytes(meta->segments);
}

}  // namespace qn::download
