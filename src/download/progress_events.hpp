#pragma once
// The two report events of a running download, `download-progress` and `download-status`,
// with their payloads in declared member order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qn {
class App;
}

namespace qn::download {

inline constexpr std::string_view k_progress_event = "download-progress";
inline constexpr std::string_view k_status_event = "download-status";
inline constexpr std::uint32_t k_max_retries = 8;

struct DownloadProgress {
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;  // 0 when the server did not state it
  double percent = 0.0;
  std::optional<std::string> source;  // "ostrel" or "store"
};

enum class StatusPhase { retrying, fallback, restarting, transferring };

struct DownloadStatus {
  StatusPhase phase = StatusPhase::retrying;
  std::uint32_t retry = 0;
  std::uint32_t max_retries = k_max_retries;
  std::uint64_t delay_ms = 0;
  std::uint64_t saved = 0;
};

std::string_view phase_name(StatusPhase phase);

// {"downloaded","total","percent","source"}; `source` left out when none; a percent that is
// not finite is null.
nlohmann::ordered_json download_progress_json(const DownloadProgress& progress);
// {"phase","retry","max_retries","delay_ms","saved"}.
nlohmann::ordered_json download_status_json(const DownloadStatus& status);

// Emit through the application's shell; a download never fails because of its reports.
void emit_download_progress(App& app, const DownloadProgress& progress);
void emit_download_status(App& app, const DownloadStatus& status);

}  // namespace qn::download
