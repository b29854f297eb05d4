#include "diagnostics/network_check.hpp"

#include <system_error>

#include "download/companion_files.hpp"
#include "download/companion_paths.hpp"
#include "sources/source_resolution.hpp"

namespace qn::diagnostics {
namespace {

constexpr Text k_title{"网络连通", "Network"};
constexpr Text k_unsupported{"架构不受支持，无法确定下载地址", "Unsupported architecture; cannot determine download URL"};
constexpr Text k_resolution_failed{"无法连接官方下载源：{}", "Cannot reach official sources: {}"};
constexpr Text k_both{"双官方源均可达（Ostrel CDN ~{}ms · Microsoft Store ~{}ms）",
                      "Both official sources reachable (Ostrel CDN ~{} ms · Microsoft Store ~{} ms)"};
constexpr Text k_cdn_only{"Ostrel CDN 可达（~{}ms）；Microsoft Store 暂不可达，将使用 Ostrel 源",
                          "Ostrel CDN reachable (~{} ms); Microsoft Store unreachable, using Ostrel CDN"};
constexpr Text k_store_only{"Microsoft Store 可达（~{}ms）；Ostrel CDN 暂不可达，将使用微软商店源",
                            "Microsoft Store reachable (~{} ms); Ostrel CDN unreachable, using Microsoft Store"};
constexpr Text k_neither{"无法连接官方下载源（Ostrel CDN：{}；Microsoft Store：{}）",
                         "Cannot reach official sources (Ostrel CDN: {}; Microsoft Store: {})"};
constexpr Text k_cached{"无法连接官方下载源，将校验已有缓存包", "Official sources unavailable. The cached package will be verified."};
constexpr Text k_partial_kept{"。未完成的下载已保留，请联网后继续。", ". The unfinished download has been kept. Reconnect to resume."};
constexpr Text k_lost{"网络检测异常退出", "Network check exited unexpectedly"};

bool is_known_arch(std::string_view arch) {
  return arch == "x64" || arch == "x86_64" || arch == "arm64" || arch == "aarch64";
}

EnvCheck net_item(RunLanguage lang, std::string_view status, std::string detail) {
  return EnvCheck{.id = "net", .title = lang.text(k_title), .detail = std::move(detail), .status = status};
}

bool is_regular_file_entry(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular;
}

}  // namespace

EnvCheck describe_source_probe(const Result<sources::SourceProbe>& probe, RunLanguage lang) {
  if (!probe) return net_item(lang, k_status_fail, lang.format(k_resolution_failed, display_cmd_error(probe.error())));
  const auto& cdn = probe->cdn;
  const auto& store = probe->store;
  if (cdn && store) return net_item(lang, k_status_ok, lang.format(k_both, cdn->latency_ms, store->elapsed_ms));
  if (cdn) return net_item(lang, k_status_warn, lang.format(k_cdn_only, cdn->latency_ms));
  if (store) return net_item(lang, k_status_warn, lang.format(k_store_only, store->elapsed_ms));
  return net_item(lang, k_status_fail, lang.format(k_neither, cdn.error(), store.error()));
}

EnvCheck apply_offline_fallback(EnvCheck item, const std::optional<std::filesystem::path>& package, RunLanguage lang) {
  if (item.status != k_status_fail || !package) return item;
  auto cached = download::find_complete_package(*package);
  if (cached && cached->complete) {
    item.status = k_status_warn;
    item.detail = lang.text(k_cached);
  } else if (is_regular_file_entry(download::companion_paths(*package).part)) {
    item.detail += lang.text(k_partial_kept);
  }
  return item;
}

EnvCheck check_network_sources(const std::string& arch, RunLanguage lang,
                               const std::optional<std::filesystem::path>& package) {
  if (!is_known_arch(arch)) return net_item(lang, k_status_fail, std::string(lang.text(k_unsupported)));
  return apply_offline_fallback(describe_source_probe(sources::resolve_sources(arch), lang), package, lang);
}

EnvCheck network_check_lost(RunLanguage lang) { return net_item(lang, k_status_fail, std::string(lang.text(k_lost))); }

}  // namespace qn::diagnostics
