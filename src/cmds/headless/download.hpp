#pragma once
// The headless download (--download-only) and offline export (--export-offline): the
// package of one architecture fetched into the cache, checked for free space first, then
// verified or exported.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cmds/headless/outcome.hpp"
#include "core/cmd_error.hpp"
#include "download/download_job.hpp"
#include "download/start_result.hpp"

namespace qn {
class App;
}

namespace qn::cmds {

// Used when the size of what is still missing cannot be known (1.5 GiB).
inline constexpr std::uint64_t k_unknown_download_need = 1'610'612'736;

// Holds the runner's named mutex; takes --arch= and --export-offline from the arguments.
Result<CliOutcome> run_download_or_export(App& app, const std::vector<std::string>& args);

// The free space the run needs: nothing for a complete package, 1.5 GiB without a known
// total, else what `still_needed` says; an export adds the larger of the total and 1.5 GiB.
std::uint64_t download_space_need(const download::DownloadStart& start, bool exporting,
                                  const std::function<std::uint64_t()>& still_needed);

// Runs the prepared download without progress events: a headless run has no window to send
// them to. The job is released before it returns.
Result<std::uint64_t> run_headless_download(download::DownloadJob job);

}  // namespace qn::cmds
