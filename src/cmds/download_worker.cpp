#include "cmds/download_worker.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/history.hpp"
#include "core/log_writer.hpp"
#include "download/run_download.hpp"

namespace qn::cmds {
namespace {

void emit(App& app, std::string_view event, const nlohmann::ordered_json& payload) {
  try {
    if (Shell* shell = app.shell()) (void)shell->emit(event, payload);
  } catch (...) {
    // The page is gone; nobody is left to tell.
  }
}

}  // namespace

void run_download_worker(download::DownloadJob job) {
  App& app = *job.app;
  // The job is released inside, so a new download may start while this one still reports.
  Result<std::uint64_t> outcome = download::run_download(std::move(job));
  if (outcome) {
    write_log_line(app, fmt::format("[download] done, {} bytes", *outcome));
    nlohmann::ordered_json done;
    done["total"] = *outcome;
    emit(app, "download-done", done);
    return;
  }
  const CmdError& error = outcome.error();
  if (error.code == "PAUSED") {
    write_log_line(app, "[download] paused by user");
    emit(app, "download-paused", nlohmann::ordered_json::object());
    return;
  }
  record_history(app, "download", "failed", std::nullopt, error.code);
  write_log_line(app, fmt::format("[download] error: {} {}", display_cmd_error(error), error.hint));
  emit(app, "download-error", cmd_error_event_payload(error));
}

}  // namespace qn::cmds
