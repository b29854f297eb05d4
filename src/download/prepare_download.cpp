#include "download/prepare_download.hpp"

#include <system_error>

#include <fmt/format.h>

#include "core/app_handle.hpp"
#include "core/arch.hpp"
#include "core/bilingual.hpp"
#include "core/log_writer.hpp"
#include "core/try.hpp"
#include "download/cache_freshness.hpp"
#include "download/companion_files.hpp"
#include "download/companion_paths.hpp"
#include "download/companion_temp.hpp"
#include "platform/os_error.hpp"
#include "sources/package_files.hpp"
#include "sources/source_choice.hpp"
#include "sources/source_resolution.hpp"

namespace qn::download {
namespace {

constexpr Text k_no_folder{"无法创建下载目录", "Cannot create download folder"};

CmdError no_state_error() {
  return CmdError{"INTERNAL", "Internal error", "the download state is not registered"};
}

Result<void> create_package_folder(const std::filesystem::path& package) {
  const auto folder = package.parent_path();
  if (folder.empty()) return {};
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(CmdError{"IO_ERROR", std::string(pick(k_no_folder)), platform::os_error_text(error)});
  return {};
}

// A complete package is current unless the sources now offer something newer; no answer from
// the sources keeps it.
bool cached_package_is_current(const DownloadJob& job) {
  const auto resolved = sources::resolve_and_choose(job.arch);
  if (!resolved) return true;
  return !is_cached_stale(job.path, *resolved, job.state().read_manifest_version);
}

Result<void> check_transfer_companions(const std::filesystem::path& package) {
  const CompanionPaths paths = companion_paths(package);
  for (const auto* path : {&paths.part_etag, &paths.segments}) {
    QN_TRY(check_cache_file(*path));
  }
  return {};
}

std::string_view source_label_of(bool prefers_store) {
  return sources::source_label(prefers_store ? sources::PackageSource::store : sources::PackageSource::ostrel);
}

}  // namespace

Result<DownloadJob> prepare_download(App& app, std::optional<std::string_view> requested) {
  auto arch = QN_TRY(parse_arch(requested));
  const std::string arch_text(arch_name(arch));
  auto file = QN_TRY(sources::package_file_for_arch(app, arch_text));

  DownloadState* state = get_download_state(app);
  if (state == nullptr) return std::unexpected(no_state_error());
  if (state->busy.exchange(true)) return std::unexpected(busy_error());

  DownloadJob job(app, *state);
  job.url = file.url;
  job.path = file.path;
  job.arch = arch_text;
  job.prefers_store = sources::has_preferred_store_cache(arch_text);
  state->cancel.store(false);
  state->pause.store(false);

  // From here every early return drops the job, which clears `busy`.
  QN_TRY(create_package_folder(job.path));
  // Holding the download, no writer of this package's companions can be running, so their
  // temporary files still there are what a killed process left.
  remove_companion_leftovers(job.path);
  auto cached = QN_TRY(find_complete_package(job.path));

  if (cached.complete && cached_package_is_current(job)) {
    job.complete = true;
    job.size = cached.size;
  } else {
    QN_TRY(check_transfer_companions(job.path));
  }

  job.prefers_store = sources::has_preferred_store_cache(arch_text);
  write_log_line(app, fmt::format("[download] {} source={} cached={}", job.path.string(), source_label_of(job.prefers_store),
                                  job.complete ? "true" : "false"));
  return job;
}

}  // namespace qn::download
