/*
 * Prepares a download, compares the space it needs with what is free, runs it, and then either
 * exports an offline bundle or verifies the file. The prepared job is handed on by move, so what
 * later steps need is taken from it first. An error from a step ends the run and is returned to
 * the caller.
 */
#include "cmds/headless/download.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cmds/headless/args.hpp"
#include "core/arch.hpp"
#include "core/pkg_dir.hpp"
#include "core/try.hpp"
#include "download/download_ctx.hpp"
#include "download/prepare_download.hpp"
#include "download/resumable_estimate.hpp"
#include "download/run_download.hpp"
#include "install/build_gate.hpp"
#include "install/package_verification.hpp"
#include "platform/disk_space.hpp"
#include "sources/source_resolution.hpp"
#include "upkeep/offline_export.hpp"

namespace qn::cmds {
namespace {

// English in both languages.
CmdError download_space_error() { return new_cmd_error("DISK_SPACE", "Insufficient space for download or export", ""); }

// Compares before adding, because unsigned addition wraps: the maximum plus 1 would become 0 and
// pass the space check. Here it stays at the maximum.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// What the probe answers cached by the last resolution, and the part on disk, leave to fetch.
std::uint64_t still_needed_for(const download::DownloadJob& job) {
  (void)sources::resolve_sources(job.arch);  // refreshes the short-lived caches the estimate reads
  return download::probe_resumable_bytes(job.arch, job.url, job.path, job.state().read_manifest_version);
}

Result<CliOutcome> export_result(App& app, std::string_view arch) {
  auto exported = QN_TRY(upkeep::export_offline_bundle(app, arch));
  const auto path = exported.find("path");
  // An absent or non-text path leaves the line without one; the copy is made before the value is
  // moved.
  const std::string shown = path != exported.end() && path->is_string() ? path->get<std::string>() : std::string();
  return CliOutcome{.value = std::move(exported), .text = fmt::format("verified offline package {}", shown), .exit_code = 0};
}

Result<CliOutcome> verified_download_result(const std::string& arch, const std::string& dest) {
  auto verified = QN_TRY(install::verify_package_file(dest, arch));
  return CliOutcome{
      .value = nlohmann::json{{"arch", arch}, {"path", dest}, {"verified", install::serialize_package_identity(verified)}},
      .text = fmt::format("verified version={} path={}", verified.version, dest),
      .exit_code = 0};
}

}  // namespace

std::uint64_t download_space_need(const download::DownloadStart& start, bool exporting,
                                  const std::function<std::uint64_t()>& still_needed) {
  std::uint64_t need = 0;
  if (!start.complete) need = start.total == 0 ? k_unknown_download_need : still_needed();
  // With 2,000,000,000 in total and 500,000,000 still to fetch, an export needs 2,500,000,000; a
  // complete package of 1,000,000,000 needs 0 plus the floor of 1,610,612,736.
  if (exporting) need = saturating_add(need, std::max(start.total, k_unknown_download_need));
  return need;
}

Result<std::uint64_t> run_headless_download(download::DownloadJob job) {
  // Built while the job is still held, because its state is read here; both hooks are cleared
  // before the run starts.
  download::DownloadCtx ctx = download::make_download_ctx(*job.app, job.state());
  ctx.progress = nullptr;
  ctx.status = nullptr;
  return download::run_download(std::move(job), ctx);
}

Result<CliOutcome> run_download_or_export(App& app, const std::vector<std::string>& args) {
  QN_TRY(install::require_supported_build());
  const auto arch_arg = find_arch_arg(args);
  auto arch = QN_TRY(parse_arch(arch_arg ? std::optional<std::string_view>(*arch_arg) : std::nullopt));
  const std::string arch_text(arch_name(arch));

  auto job = QN_TRY(download::prepare_download(app, arch_text));
  const download::DownloadStart start = download::make_start_result(job);
  const bool exporting = has_arg(args, "--export-offline");
  // The estimate runs only for an incomplete package with a known total, so other cases skip its
  // source resolution.
  const std::uint64_t need = download_space_need(start, exporting, [&] { return still_needed_for(job); });

  auto pkg_dir = QN_TRY(resolve_pkg_dir(app));
  // An unknown amount of free space does not stop the run, and free space equal to the need is
  // enough.
  if (const auto free = platform::free_disk_space(pkg_dir); free && *free < need) {
    job.release();  // the wizard may download at once
    return std::unexpected(download_space_error());
  }

  QN_TRY(run_headless_download(std::move(job)));
  if (exporting) return export_result(app, arch_text);
  return verified_download_result(arch_text, start.dest);
}

}  // namespace qn::cmds
