#pragma once
// The first step of a segmented attempt: does the server serve ranges of one stable file, and
// which file is it. Nothing on disk is touched before the answer is known.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "download/download_ctx.hpp"

namespace qn::download {

// Below this a package is always fetched over one stream.
inline constexpr std::uint64_t k_parallel_min_size = 16'777'216;

struct RangedFile {
  std::uint64_t size = 0;
  std::string validator;                     // guards every resume of this file
  std::optional<std::string> expected_etag;  // sent as If-Range, compared with every answer
};

// The file, or the attempt's outcome: NoRanges, Retry (only while a segmented download is
// under way), Expired or Fatal.
std::expected<RangedFile, AttemptOutcome> probe_ranged_file(net::HttpClient& client, const TransferSource& source,
                                                            const std::filesystem::path& package, RetryTracker& tracker);

}  // namespace qn::download
