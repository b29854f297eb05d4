#pragma once
// Claiming the one download of the process and looking at what the package folder holds.
#include <optional>
#include <string_view>

#include "download/download_job.hpp"

namespace qn::download {

// Resolves the architecture and the package file before `busy` is touched; then claims
// `busy` (BUSY when a job exists), clears `cancel` and `pause`, creates the package folder,
// removes the companions' temporary files a killed download left there and decides whether a
// complete cached package is current. Every failure after the claim
// releases the job. The sources are asked only when a complete package is there.
Result<DownloadJob> prepare_download(App& app, std::optional<std::string_view> arch);

}  // namespace qn::download
