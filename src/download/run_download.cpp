/*
 * Runs a prepared download from the speed cap to the release of the job. The sources are asked
 * first, and their answer leads either to the Store driver or to the CDN driver, which is also the
 * way taken when no source could be determined. Only a CDN failure on a version the Store offers
 * too leads to a second driver. Errors and exceptions alike end as a Result, so the job is
 * released on each path that took it over.
 */
#include "download/run_download.hpp"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/bilingual.hpp"
#include "core/json_document.hpp"
#include "core/settings_store.hpp"
#include "core/try.hpp"
#include "core/ui_language.hpp"
#include "core/versions.hpp"
#include "download/cancellable_call.hpp"
#include "download/companion_files.hpp"
#include "download/retry_drivers.hpp"
#include "sources/source_resolution.hpp"

namespace qn::download {
namespace {

constexpr Text k_internal{"后台任务异常退出", "Background task exited unexpectedly"};

CmdError internal_error(std::string hint) { return CmdError{"INTERNAL", std::string(pick(k_internal)), std::move(hint)}; }
constexpr std::uint64_t k_mib = 1'048'576;

// The new limit is stored before the limiter is reset, so whoever takes limiter_mutex afterwards
// finds the new limit and no leftover limiter state from an earlier download.
void apply_speed_cap(DownloadJob& job) {
  DownloadState& state = job.state();
  state.limit.store(speed_cap_from_settings(load_settings(*job.app)));
  std::lock_guard lock(state.limiter_mutex);
  state.limiter.reset();
}

// The lookups wait cancellably: a pause while the sources are asked ends the download at once.
Result<sources::SourceProbe> resolve_sources_for(DownloadCtx& ctx, const std::string& arch) {
  const SourceLookup lookup = ctx.seams.resolve_sources ? ctx.seams.resolve_sources
                                                        : SourceLookup([](std::string_view a) { return sources::resolve_sources(a); });
  // The lookup and the architecture are captured by value, so the call does not depend on this
  // frame if the wait ends before it does.
  auto probe = call_cancellable<Result<sources::SourceProbe>>(ctx.state, ctx.timings.chunk_wait_slice,
                                                              [lookup, arch] { return lookup(arch); });
  // Checked before the empty result, because a pause can also leave `probe` empty and must not be
  // reported as a network error.
  QN_TRY(ensure_not_stopped(ctx.state));
  if (!probe) return std::unexpected(cdn_network_error("the package sources could not be asked"));
  return std::move(*probe);
}

StoreLookup store_lookup_of(const DownloadCtx& ctx) {
  if (ctx.seams.resolve_store_download) return ctx.seams.resolve_store_download;
  return [](std::string_view arch, std::optional<sources::StorePackagePick> pick) {
    return sources::resolve_store_download(arch, std::move(pick));
  };
}

Result<sources::StoreDownload> resolve_store_for(DownloadCtx& ctx, const std::string& arch,
                                                 std::optional<sources::StorePackagePick> pick) {
  const StoreLookup lookup = store_lookup_of(ctx);
  auto record = call_cancellable<Result<sources::StoreDownload>>(
      ctx.state, ctx.timings.chunk_wait_slice, [lookup, arch, pick] { return lookup(arch, pick); });
  QN_TRY(ensure_not_stopped(ctx.state));
  if (!record) return std::unexpected(cdn_network_error("the Store delivery could not be resolved"));
  return std::move(*record);
}

Result<std::uint64_t> download_store_file(DownloadCtx& ctx, const DownloadJob& job,
                                          std::optional<sources::StorePackagePick> pick) {
  auto record = QN_TRY(resolve_store_for(ctx, job.arch, std::move(pick)));
  const StoreLookup lookup = store_lookup_of(ctx);
  // The refresh passes no pick, so it asks for a new record instead of repeating the package
  // choice made at the start.
  const StoreRefresh refresh = [lookup](std::string_view arch) { return lookup(arch, std::nullopt); };
  return download_from_store(record, job.arch, refresh, job.path, ctx);
}

// False as well when the Store has no package or the two versions cannot be compared, so an
// unclear version never causes the switch.
bool store_offers_same_version(const sources::Chosen& chosen) {
  if (!chosen.store) return false;
  const auto order = compare_versions(chosen.store->version_text, chosen.version);
  return order && *order == std::strong_ordering::equal;
}

Result<std::uint64_t> download_chosen(DownloadCtx& ctx, const DownloadJob& job) {
  auto probe = resolve_sources_for(ctx, job.arch);
  if (!probe) {
    // Only a pause ends the download here. Any other lookup failure still leaves job.url to try.
    if (probe.error().code == "PAUSED") return std::unexpected(probe.error());
    return download_with_retries(job.url, job.path, ctx);
  }
  const sources::SourceChoice choice = sources::choose_source(*probe, ui_language_code() == "en");
  const auto* chosen = std::get_if<sources::Chosen>(&choice);
  if (chosen == nullptr) return download_with_retries(job.url, job.path, ctx);
  if (chosen->source == sources::PackageSource::store) return download_store_file(ctx, job, chosen->store);

  ctx.write_log(fmt::format("[download] source={} v{}", sources::source_long_label(sources::PackageSource::ostrel),
                            chosen->version));
  auto result = download_with_retries(job.url, job.path, ctx);
  // The second driver runs only after a real CDN failure; the CDN error then survives in the log
  // alone, and the caller gets the result of the Store.
  if (result || result.error().code == "PAUSED" || !store_offers_same_version(*chosen)) return result;
  ctx.write_log(fmt::format("[download] Ostrel CDN failed on equal version v{} ({}), falling back to {}", chosen->version,
                            display_cmd_error(result.error()), sources::source_long_label(sources::PackageSource::store)));
  // The partial data came from the CDN file, and the Store driver must not resume on top of it.
  reset_partial_files(job.path);
  return download_store_file(ctx, job, chosen->store);
}

}  // namespace

std::uint64_t limit_mib_from_settings(const nlohmann::json& settings) {
  if (!settings.is_object()) return 0;
  const auto it = settings.find("limit_mib");
  if (it == settings.end() || !is_non_negative_integer(*it)) return 0;
  // A stored 5000 becomes 1024, and 5 stays 5.
  return std::min(it->get<std::uint64_t>(), k_most_limit_mib);
}

// The clamp comes first, so the product is at most 1,073,741,824 and cannot overflow.
std::uint64_t speed_cap_from_settings(const nlohmann::json& settings) { return limit_mib_from_settings(settings) * k_mib; }

Result<std::uint64_t> run_download(DownloadJob job) {
  if (job.released()) return std::unexpected(internal_error("the download job was already released"));
  // The context needs the app and state of the job, so it is made before the job is moved and
  // after the released check.
  DownloadCtx ctx = make_download_ctx(*job.app, job.state());
  return run_download(std::move(job), ctx);
}

Result<std::uint64_t> run_download(DownloadJob job, DownloadCtx& ctx) {
  if (job.released()) return std::unexpected(internal_error("the download job was already released"));
  if (job.complete) {
    // Read before release, so the returned size does not depend on what the job holds afterwards.
    const std::uint64_t size = job.size;
    job.release();
    return size;
  }
  Result<std::uint64_t> result;
  // An exception leaving this function would skip the release below, so both handlers turn it into
  // an INTERNAL error.
  try {
    apply_speed_cap(job);
    result = download_chosen(ctx, job);
  } catch (const std::exception& error) {
    result = std::unexpected(internal_error(error.what()));
  } catch (...) {
    result = std::unexpected(internal_error("the download failed unexpectedly"));
  }
  job.release();
  return result;
}

}  // namespace qn::download
