#pragma once
// The four ways the engine reads a stored `segments.json`, kept side by side because they
// differ on purpose: the single stream resumes at the first unfinished cursor, the count of
// saved bytes trusts any well-formed plan of the part file, the segmented transfer reuses a
// plan only for the exact file it probed, and the disk-space estimate counts a small package
// as contiguous.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "download/segment_plan.hpp"

namespace qn::download {

// The file's bytes, or why there are none.
struct SegmentsFileRead {
  enum class State { present, missing, failed };
  State state = State::missing;
  std::string bytes;
  std::error_code error;  // for failed
};

// Reads `segments.json` as a regular file (capped at the document limit).
SegmentsFileRead read_segments_file(const std::filesystem::path& path);

// Single stream: where to continue when the stored plan is valid for the part length and the
// validator; 0 when it does not parse or is not valid.
std::uint64_t single_stream_resume_offset(std::string_view bytes, std::uint64_t part_length,
                                          std::string_view validator);

// Saved bytes: a plan that tiles a non-empty part file of its own `total` under a non-empty
// `etag`, whatever validator is current; else 0.
std::uint64_t counted_saved_bytes(std::string_view bytes, std::uint64_t part_length);

// Segmented transfer: the stored plan, when it is valid for the probed file and the part file
// is already at full size.
std::optional<SegmentsMeta> reusable_segment_plan(std::string_view bytes, std::uint64_t size,
                                                  std::string_view validator, std::uint64_t part_length);

// Estimate: below 16 MiB the bytes up to the first unfinished cursor, else the sum of every
// record's saved bytes; none when the plan does not fit a part file of `length` bytes.
std::optional<std::uint64_t> estimated_saved_bytes(std::string_view bytes, std::uint64_t length,
                                                   std::string_view etag, std::uint64_t part_length);

}  // namespace qn::download
