#include "cmds/download_commands.hpp"

#include <thread>

#include <nlohmann/json.hpp>

#include "cmds/async_frame.hpp"
#include "cmds/download_worker.hpp"
#include "core/arch.hpp"
#include "core/log_writer.hpp"
#include "core/pending.hpp"
#include "core/pkg_dir.hpp"
#include "core/run_paths.hpp"
#include "core/try.hpp"
#include "download/cache_cleaning.hpp"
#include "download/download_state.hpp"
#include "download/prepare_download.hpp"
#include "download/start_result.hpp"
#include "upkeep/cache_guards.hpp"

namespace qn::cmds {
namespace {

// Hands the job to a detached worker. When no thread can be started the job is released here
// and the command fails, so the busy flag never outlives a download that did not begin.
Result<void> start_worker(download::DownloadJob job) {
  auto held = std::make_shared<download::DownloadJob>(std::move(job));
  try {
    std::thread([held]() mutable {
      try {
        run_download_worker(std::move(*held));
      } catch (...) {
        // The worker reports through events; a failure past that has nobody to go to.
      }
      held.reset();
    }).detach();
  } catch (const std::exception& failure) {
    held->release();
    return std::unexpected(background_task_error(failure.what()));
  }
  return {};
}

}  // namespace

void start_download(const Invocation& call) {
  const std::string mode = call.args.optional_text("mode")->value_or("guided");
  const std::optional<std::string> arch_arg = *call.args.optional_text("arch");
  // Only a plain download may fetch another architecture's package.
  const std::optional<std::string_view> wanted =
      mode == "download" && arch_arg ? std::optional<std::string_view>(*arch_arg) : std::nullopt;
  auto arch = parse_arch(wanted);
  if (!arch) return call.reply.reject(arch.error());
  App& app = call.app;
  run_blocking_job(call.reply, [&app, arch = *arch, mode]() -> Result<nlohmann::ordered_json> {
    auto job = QN_TRY(download::prepare_download(app, arch_name(arch)));
    save_pending(app, arch_name(arch), mode, "download");
    store_local_msix(app, std::nullopt);
    const download::DownloadStart start = download::make_start_result(job);
    if (job.complete) {
      download::release_download_job(std::move(job));
    } else {
      QN_TRY(start_worker(std::move(job)));
    }
    return download::download_start_json(start);
  });
}

void pause_download(const Invocation& call) {
  if (download::DownloadState* state = download::get_download_state(call.app)) download::request_pause(*state);
  call.reply.resolve(nullptr);
}

void discard_package(const Invocation& call) {
  const std::optional<std::string> arch = *call.args.optional_text("arch");
  App& app = call.app;
  if (auto allowed = upkeep::ensure_cleanup_allowed(app); !allowed) return call.reply.reject(allowed.error());
  auto dir = resolve_pkg_dir(app);
  if (!dir) return call.reply.reject(dir.error());
  const std::optional<std::string_view> arch_text = arch ? std::optional<std::string_view>(*arch) : std::nullopt;
  if (auto parsed = parse_arch(arch_text); !parsed) return call.reply.reject(parsed.error());
  for (const bool partial : {true, false}) {
    if (auto cleaned = download::clean_cache_files(*dir, arch_text, partial); !cleaned) {
      return call.reply.reject(cleaned.error());
    }
  }
  write_log_line(app, "[download] local package discarded");
  call.reply.resolve(nullptr);
}

}  // namespace qn::cmds
