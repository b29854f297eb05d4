#pragma once
// Carrying out a prepared download: the speed cap from the settings, the choice of source and
// the retry driver for it, with the switch to the Store when the vendor CDN fails on an equal
// version.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "download/download_ctx.hpp"
#include "download/download_job.hpp"

namespace qn::download {

// The highest speed limit a user can set, in MiB per second.
inline constexpr std::uint64_t k_most_limit_mib = 1024;

// `limit_mib` when it is a non-negative integer, at most k_most_limit_mib; 0 (no cap) for
// anything else.
std::uint64_t limit_mib_from_settings(const nlohmann::json& settings);

// The same cap in bytes per second.
std::uint64_t speed_cap_from_settings(const nlohmann::json& settings);

// Takes the job over and releases it (clearing `busy`) before it returns, so that the caller's
// final event comes after the release.
Result<std::uint64_t> run_download(DownloadJob job);

// The same with a context of the caller's (its state must be the job's).
Result<std::uint64_t> run_download(DownloadJob job, DownloadCtx& ctx);

}  // namespace qn::download
