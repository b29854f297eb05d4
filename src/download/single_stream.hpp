#pragma once
// One attempt over one connection: continue the part file where the companions say it
// stopped, check that the answer really continues the same file, and finalise the package
// when the body ends complete.
#include <filesystem>

#include "download/download_ctx.hpp"

namespace qn::download {

// Done with the size, or Fatal, Retry or Expired with the error. A resume the server does not
// confirm is not an error: the file starts over from byte 0 in the same attempt.
AttemptOutcome download_single_stream(net::HttpClient& client, const TransferSource& source,
                                      const std::filesystem::path& package, RetryTracker& tracker, bool fallback);

}  // namespace qn::download
