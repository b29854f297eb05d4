#include "engine_child.hpp"

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "core/shell_port.hpp"
#include "core/ui_language.hpp"
#include "download/download_ctx.hpp"
#include "download/download_state.hpp"
#include "download/prepare_download.hpp"
#include "download/run_download.hpp"

namespace qn::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Events of a headless download have nowhere to go.
class NullShell : public Shell {
 public:
  bool has_window(std::string_view) override { return false; }
  bool show_window(std::string_view) override { return false; }
  bool unminimize_window(std::string_view) override { return false; }
  bool focus_window(std::string_view) override { return false; }
  bool set_window_title(std::string_view, std::string_view) override { return false; }
  bool set_window_icon(std::string_view) override { return false; }
  bool emit(std::string_view, const nlohmann::ordered_json&) override { return true; }
  bool request_exit(int) override { return false; }
  int run_event_loop() override { return 0; }
};

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in KiB.
long status_kib(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  }
  return 0;
}

std::string mode_from_log(const std::vector<std::pair<double, std::string>>& lines) {
  std::string mode;
  for (const auto& [logged_at, line] : lines) {
    const std::string marker = "parallel range mode: ";
    if (const auto at = line.find(marker); at != std::string::npos) {
      mode = "segmented " + line.substr(at + marker.size(), line.find(' ', at + marker.size()) - at - marker.size());
    }
    if (line.find("falling back to single stream") != std::string::npos) mode = "single";
  }
  return mode;
}

void write_report(const std::filesystem::path& path, const EngineReport& report) {
  nlohmann::ordered_json json = {{"ok", report.ok},
                                 {"error", report.error},
                                 {"bytes", report.bytes},
                                 {"seconds", report.seconds},
                                 {"rss_before_kib", report.rss_before_kib},
                                 {"hwm_after_kib", report.hwm_after_kib},
                                 {"mode", report.mode},
                                 {"progress", report.progress},
                                 {"log", report.log}};
  std::ofstream(path) << json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

}  // namespace

int run_engine_child(const EngineChildOptions& options) {
  store_ui_language(true);
  App app;
  auto ctx_state = std::make_shared<AppCtx>();
  ctx_state->pkg_dir.set(options.pkg_dir);
  app.manage(ctx_state);
  std::shared_ptr<download::DownloadState> state = download::make_download_state(nullptr);
  app.manage(state);
  app.attach_shell(std::make_unique<NullShell>());

  EngineReport report;
  if (auto saved = update_settings(app, [&](nlohmann::json& settings) {
        if (options.limit_mib > 0) {
          settings["limit_mib"] = options.limit_mib;
        } else {
          settings.erase("limit_mib");
        }
      });
      !saved) {
    report.error = "settings: " + saved.error().message;
    write_report(options.report, report);
    return 1;
  }

  std::mutex mutex;
  download::DownloadCtx ctx = download::make_download_ctx(app, *state);
  const auto start = Clock::now();
  ctx.progress = [&](const download::DownloadProgress& progress) {
    const double at = std::chrono::duration<double>(Clock::now() - start).count();
    std::lock_guard lock(mutex);
    report.progress.emplace_back(at, progress.downloaded);
  };
  ctx.log = [&](std::string_view line) {
    const double at = std::chrono::duration<double>(Clock::now() - start).count();
    std::lock_guard lock(mutex);
    report.log.emplace_back(at, std::string(line));
  };

  report.rss_before_kib = status_kib("VmRSS:");
  auto job = download::prepare_download(app, "x64");
  if (!job) {
    report.error = display_cmd_error(job.error()) + " " + job.error().hint;
  } else {
    ctx.write_log("[bench] prepared");
    auto result = download::run_download(std::move(*job), ctx);
    if (result) {
      report.ok = true;
      report.bytes = *result;
    } else {
      report.error = display_cmd_error(result.error()) + " " + result.error().hint;
    }
  }
  report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  report.hwm_after_kib = status_kib("VmHWM:");
  {
    std::lock_guard lock(mutex);
    report.mode = mode_from_log(report.log);
  }
  write_report(options.report, report);
  return report.ok ? 0 : 1;
}

std::optional<EngineReport> read_engine_report(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const auto json = nlohmann::json::parse(text.str(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  try {
    EngineReport report;
    report.ok = json.at("ok").get<bool>();
    report.error = json.at("error").get<std::string>();
    report.bytes = json.at("bytes").get<std::uint64_t>();
    report.seconds = json.at("seconds").get<double>();
    report.rss_before_kib = json.at("rss_before_kib").get<long>();
    report.hwm_after_kib = json.at("hwm_after_kib").get<long>();
    report.mode = json.at("mode").get<std::string>();
    report.progress = json.at("progress").get<std::vector<std::pair<double, std::uint64_t>>>();
    report.log = json.at("log").get<std::vector<std::pair<double, std::string>>>();
    return report;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace qn::bench
