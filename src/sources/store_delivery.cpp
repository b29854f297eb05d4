#include "sources/store_delivery.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/bilingual.hpp"
#include "core/text_util.hpp"
#include "core/try.hpp"
#include "net/delivery_trust.hpp"
#include "net/http_client.hpp"
#include "net/service_hosts.hpp"
#include "sources/store_cache.hpp"
#include "sources/store_normalize.hpp"

namespace qn::sources {
namespace {

constexpr Text k_bad_catalog{"微软商店目录响应格式异常", "Invalid Microsoft Store catalog response"};
constexpr Text k_bad_version_response{"微软分发服务版本响应异常", "Invalid Microsoft SFS version response"};
constexpr Text k_bad_version{"微软分发服务未返回有效内容版本", "Microsoft SFS returned an invalid content version"};
constexpr Text k_bad_file_list{"微软分发服务文件列表格式异常", "Invalid Microsoft SFS file list"};
constexpr Text k_out_of_sync{"微软商店目录与分发服务版本暂未同步，请稍后重试",
                             "Microsoft Store catalog and delivery service are temporarily out of sync"};
constexpr Text k_no_digest{"微软分发服务未提供有效的 SHA-256 校验值", "Microsoft SFS did not return a valid SHA-256 digest"};
constexpr Text k_digest_differs{"微软商店目录与分发文件哈希不一致（可能正在发版同步中）",
                                "Microsoft Store catalog hash does not match SFS file digest"};
constexpr Text k_bad_size{"微软分发服务返回的文件大小异常", "Abnormal package size reported by Microsoft SFS"};

constexpr std::string_view k_select_body = R"({"TargetingAttributes":{}})";

net::HttpRequest sfs_post(std::string url, std::string body) {
  net::HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.headers = {{"Content-Type", "application/json"}};
  request.body = std::move(body);
  return request;
}

CmdError sync_mismatch(const Text& message, const StorePackagePick& pick) {
  return new_cmd_error("STORE_SYNC_MISMATCH", qn::pick(message), pick.package_full_name);
}

// The select answer's content version, or the error of step 3 or 4.
Result<std::string> read_content_version(std::string_view body) {
  auto answer = read_sfs_select_response(body);
  if (!answer) return std::unexpected(new_cmd_error("STORE_BAD_SFS", qn::pick(k_bad_version_response), answer.error()));
  const std::string version = answer->ContentId ? std::string(trim_ws(answer->ContentId->Version)) : std::string();
  if (!is_valid_content_id(version)) return std::unexpected(new_cmd_error("STORE_BAD_SFS", qn::pick(k_bad_version), version));
  return version;
}

void remember_pick(std::string_view arch, const StoreDownload& download) {
  const auto normalized = normalize_arch(arch);
  if (!normalized) return;
  StoreSlot* slot = store_slot(*normalized);
  StorePackagePick pick{.package_full_name = download.package_full_name,
                        .version_text = download.version_text,
                        .content_id = download.content_id,
                        .sha256 = download.sha256,
                        .arch = download.arch,
                        .max_download_size = download.max_download_size,
                        .elapsed_ms = 0};
  std::lock_guard lock(slot->mutex);
  slot->entry = StoreCacheEntry{.stored = cache_now(), .pick = std::move(pick)};
}

}  // namespace

std::string store_content_url() {
  return fmt::format("https://{}/api/v2/contents/storeapps/namespaces/default/names", net::k_store_content_host);
}

CmdError sfs_send_error_text(std::string_view failure) { return cdn_network_error(std::string(failure)); }

Result<StoreDownload> select_sfs_file(std::string_view body, const StorePackagePick& pick) {
  auto files = read_sfs_file_list(body);
  if (!files) return std::unexpected(new_cmd_error("STORE_BAD_SFS", qn::pick(k_bad_file_list), files.error()));
  const SfsFileEntry* entry = nullptr;
  for (const auto& file : *files) {
    if (equals_ascii_ci(trim_ws(file.FileMoniker), pick.package_full_name)) {
      entry = &file;
      break;
    }
  }
  if (entry == nullptr) return std::unexpected(sync_mismatch(k_out_of_sync, pick));
  const auto digest = entry->Hashes && entry->Hashes->Sha256 ? normalize_sha256(*entry->Hashes->Sha256) : std::nullopt;
  if (!digest) return std::unexpected(sync_mismatch(k_no_digest, pick));
  if (!equals_ascii_ci(*digest, pick.sha256)) return std::unexpected(sync_mismatch(k_digest_differs, pick));
  if (entry->SizeInBytes < k_store_min_size) {
    return std::unexpected(new_cmd_error("STORE_BAD_SIZE", qn::pick(k_bad_size), std::to_string(entry->SizeInBytes)));
  }
  auto address = QN_TRY(net::validate_delivery_url(entry->Url));
  return StoreDownload{.package_full_name = pick.package_full_name,
                       .version_text = pick.version_text,
                       .content_id = pick.content_id,
                       .sha256 = pick.sha256,
                       .arch = pick.arch,
                       .max_download_size = pick.max_download_size,
                       .url = std::move(address.url),
                       .display_url = std::move(address.display_url),
                       .size = entry->SizeInBytes};
}

Result<StoreDownload> fetch_sfs_files(const StorePackagePick& pick) {
  auto client = QN_TRY(net::shared_client(net::ClientKind::store_api));
  // The pick may come from a cache or a caller: its id is checked again where it enters a path.
  if (!is_valid_content_id(pick.content_id)) {
    return std::unexpected(new_cmd_error("STORE_BAD_CATALOG", qn::pick(k_bad_catalog), pick.content_id));
  }
  auto selected = client->fetch(
      sfs_post(fmt::format("{}/{}/versions/latest?action=select", store_content_url(), pick.content_id),
               std::string(k_select_body)),
      net::k_document_cap);
  if (!selected) return std::unexpected(cdn_network_error(selected.error()));
  if (selected->head.status < 200 || selected->head.status > 299) {
    return std::unexpected(cdn_network_error(fmt::format("SFS select HTTP {}", selected->head.status)));
  }
  auto version = QN_TRY(read_content_version(selected->body));

  auto listed = client->fetch(
      sfs_post(fmt::format("{}/{}/versions/{}/files?action=GenerateDownloadInfo", store_content_url(), pick.content_id,
                           version),
               std::string()),
      net::k_document_cap);
  if (!listed) return std::unexpected(sfs_send_error_text(listed.error()));
  if (listed->head.status < 200 || listed->head.status > 299) {
    return std::unexpected(cdn_network_error(fmt::format("SFS GenerateDownloadInfo HTTP {}", listed->head.status)));
  }
  return select_sfs_file(listed->body, pick);
}

Result<StoreDownload> resolve_store_download(std::string_view arch, std::optional<StorePackagePick> given) {
  QN_TRY(net::shared_client(net::ClientKind::store_api));
  StorePackagePick first;
  if (given) {
    first = std::move(*given);
  } else {
    auto queried = QN_TRY(query_display_catalog(arch));
    first = std::move(queried);
  }
  auto download = fetch_sfs_files(first);
  if (!download && download.error().code == "STORE_SYNC_MISMATCH") {
    // The catalogue may be mid-release: ask it once more and try its newer answer.
    auto refreshed = QN_TRY(query_display_catalog(arch));
    download = fetch_sfs_files(refreshed);
  }
  if (!download) return download;
  remember_pick(arch, *download);
  return download;
}

StoreResolver run_store_resolution(std::string arch) {
  return [arch = std::move(arch)] { return resolve_store_download(arch, std::nullopt); };
}

}  // namespace qn::sources
