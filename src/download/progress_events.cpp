#include "download/progress_events.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"

namespace qn::download {
namespace {

void emit_event(App& app, std::string_view name, const nlohmann::ordered_json& payload) {
  if (name != k_progress_event && name != k_status_event) return;
  try {
    if (Shell* shell = app.shell()) (void)shell->emit(name, payload);
  } catch (...) {
    // A report that cannot be delivered is dropped.
  }
}

}  // namespace

std::string_view phase_name(StatusPhase phase) {
  switch (phase) {
    case StatusPhase::retrying: return "retrying";
    case StatusPhase::fallback: return "fallback";
    case StatusPhase::restarting: return "restarting";
    case StatusPhase::transferring: return "transferring";
  }
  return "retrying";
}

nlohmann::ordered_json download_progress_json(const DownloadProgress& progress) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["downloaded"] = progress.downloaded;
  value["total"] = progress.total;
  if (std::isfinite(progress.percent)) {
    value["percent"] = progress.percent;
  } else {
    value["percent"] = nullptr;
  }
  if (progress.source) value["source"] = *progress.source;
  return value;
}

nlohmann::ordered_json download_status_json(const DownloadStatus& status) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["phase"] = std::string(phase_name(status.phase));
  value["retry"] = status.retry;
  value["max_retries"] = status.max_retries;
  value["delay_ms"] = status.delay_ms;
  value["saved"] = status.saved;
  return value;
}

void emit_download_progress(App& app, const DownloadProgress& progress) {
  emit_event(app, k_progress_event, download_progress_json(progress));
}

void emit_download_status(App& app, const DownloadStatus& status) {
  emit_event(app, k_status_event, download_status_json(status));
}

}  // namespace qn::download
