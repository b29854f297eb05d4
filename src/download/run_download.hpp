#pragma once
// Carrying out a prepared download: the speed cap from the settings, the choice of source and
// the retry driver for it, with the switch to the Store when the vendor CDN fails on an equal
// version.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "download/download_ctx.hpp"
#include "download/download_job.hpp"

namespace qn::download {

// The cap in bytes per second: `limit_mib` (a non-negative integer, at most 1024) MiB; 0 (no
// cap) for anything else.
std::uint64_t speed_cap_from_settings(const nlohmann::json& settings);

// Takes the job over and releases it (clearing `busy`) before it returns, so that the caller's
// final event comes after the release.
Result<std::uint64_t> run_download(DownloadJob job);

// The same with a context of the caller's (its state must be the job's).
Result<std::uint64_t> run_download(DownloadJob job, DownloadCtx& ctx);

}  // namespace qn::download
