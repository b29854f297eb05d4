#pragma once
// `segments.json`, the stored plan of a segmented download: its exact byte form and its
// reader. How each caller treats a missing, unreadable or invalid file is in
// segments_readings.hpp.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "download/segment_plan.hpp"
#include "platform/file.hpp"

namespace qn::download {

// The object form (keys in any order, each of total, etag and segments exactly once, others
// ignored) or the positional array form; records likewise as objects or [start, cursor, end].
// Integers must be unsigned 64-bit whole numbers. Any fault is none: a reader never shows it.
std::optional<SegmentsMeta> read_segments_meta(std::string_view bytes);

// {"total":N,"etag":"...","segments":[{"start":N,"cursor":N,"end":N},...]}: compact, keys in
// this order, no final line break.
std::string format_segments_meta(std::uint64_t total, std::string_view etag, std::span<const SegmentRecord> records);

// Writes the plan to a companion temporary file beside `path` and renames it over
// `path`; on failure `path` is unchanged and no temporary file stays. Not flushed to disk: a
// lost plan costs a re-download, never wrong bytes.
platform::OsResult<void> write_segments_meta(const std::filesystem::path& path, std::uint64_t total,
                                             std::string_view etag, std::span<const SegmentRecord> records);

}  // namespace qn::download
