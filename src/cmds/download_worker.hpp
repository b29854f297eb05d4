#pragma once
// The thread that carries a started download to its end and tells the interface how it ended.
#include "download/download_job.hpp"

namespace qn::cmds {

// Runs the download and emits exactly one of download-done, download-paused and
// download-error; a failure other than a pause is kept in the history first.
void run_download_worker(download::DownloadJob job);

}  // namespace qn::cmds
