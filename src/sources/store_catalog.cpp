#include "sources/store_catalog.hpp"

#include <chrono>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/text_util.hpp"
#include "core/try.hpp"
#include "net/http_client.hpp"
#include "net/service_hosts.hpp"
#include "sources/store_normalize.hpp"

namespace qn::sources {
namespace {

constexpr Text k_unsupported{"不支持的 CPU 架构", "Unsupported CPU architecture"};
constexpr Text k_bad_catalog{"微软商店目录响应格式异常", "Invalid Microsoft Store catalog response"};
constexpr Text k_no_product{"微软商店未返回产品目录", "Microsoft Store returned no product"};
constexpr Text k_bad_product{"商店产品标识不匹配", "Store product ID mismatch"};
constexpr Text k_no_package{"微软商店目录中未找到匹配的正式版安装包", "No matching official MSIX found in Microsoft Store catalog"};

constexpr std::string_view k_markets[] = {"CN", "US"};

bool blank_or_equal_ci(const std::optional<std::string>& value, std::string_view expected) {
  if (!value) return true;
  const std::string_view trimmed = trim_ws(*value);
  return trimmed.empty() || equals_ascii_ci(trimmed, expected);
}

std::vector<std::string_view> split_underscores(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto at = text.find('_');
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

struct Candidate {
  StorePackagePick pick;
  PackageVersion version;
};

// Steps 3 to 19 of the selection; the seen-name test runs before.
std::optional<Candidate> candidate_of(const CatalogPackage& package, const std::string& full_name,
                                      std::string_view arch) {
  if (package.IsResourcePackage.value_or(false)) return std::nullopt;
  if (package.ResourceId && !trim_ws(*package.ResourceId).empty()) return std::nullopt;
  if (!blank_or_equal_ci(package.PackageFormat, "msix")) return std::nullopt;
  const auto parts = split_underscores(full_name);
  if (parts.size() != 5) return std::nullopt;
  if (!equals_ascii_ci(parts[0], k_store_package_name)) return std::nullopt;
  if (!equals_ascii_ci(parts[2], arch)) return std::nullopt;
  if (!parts[3].empty()) return std::nullopt;
  if (!equals_ascii_ci(parts[4], k_store_publisher_id)) return std::nullopt;
  const auto version = parse_package_version(parts[1]);
  if (!version) return std::nullopt;
  if (!blank_or_equal_ci(package.PackageFamilyName, k_store_family_name)) return std::nullopt;
  if (!package.Architectures.empty() && !has_target_arch(package.Architectures, arch)) return std::nullopt;
  if (!package.PlatformDependencies.empty() && !has_supported_platform(package.PlatformDependencies)) return std::nullopt;
  if (!package.Fulfillment) return std::nullopt;
  if (!blank_or_equal_ci(package.Fulfillment->PackageFamilyName, k_store_family_name)) return std::nullopt;
  const std::string content_id(trim_ws(package.Fulfillment->WuCategoryId));
  if (!is_valid_content_id(content_id)) return std::nullopt;
  if (!package.HashAlgorithm || !is_sha256_algorithm(*package.HashAlgorithm)) return std::nullopt;
  const auto sha256 = package.Hash ? normalize_sha256(*package.Hash) : std::nullopt;
  if (!sha256) return std::nullopt;
  Candidate candidate;
  candidate.pick = StorePackagePick{.package_full_name = full_name,
                                    .version_text = std::string(trim_ws(parts[1])),
                                    .content_id = content_id,
                                    .sha256 = *sha256,
                                    .arch = std::string(arch),
                                    .max_download_size = package.MaxDownloadSizeInBytes.value_or(0),
                                    .elapsed_ms = 0};
  candidate.version = *version;
  return candidate;
}

// One market: the request, then the document's checks.
Result<StorePackagePick> query_market(net::HttpClient& client, std::string_view market, std::string_view arch) {
  net::HttpRequest request;
  request.url = fmt::format("{}/{}?market={}&languages=en-US", store_catalog_url(), k_store_product_id, market);
  auto response = client.fetch(request, net::k_document_cap);
  if (!response) return std::unexpected(cdn_network_error(response.error()));
  if (response->head.status < 200 || response->head.status > 299) {
    return std::unexpected(cdn_network_error(fmt::format("DisplayCatalog HTTP {}", response->head.status)));
  }
  const auto normalized = normalize_arch(arch);
  if (!normalized) return std::unexpected(new_cmd_error("UNSUPPORTED_ARCH", pick(k_unsupported), arch));
  auto root = read_catalog_root(response->body);
  if (!root) return std::unexpected(new_cmd_error("STORE_BAD_CATALOG", pick(k_bad_catalog), root.error()));
  if (!root->Product) return std::unexpected(new_cmd_error("STORE_BAD_CATALOG", pick(k_no_product), k_store_product_id));
  if (const auto& id = root->Product->ProductId; id) {
    const std::string_view trimmed = trim_ws(*id);
    if (!trimmed.empty() && !equals_ascii_ci(trimmed, k_store_product_id)) {
      return std::unexpected(new_cmd_error("STORE_BAD_PRODUCT", pick(k_bad_product), trimmed));
    }
  }
  auto chosen = select_catalog_package(*root->Product, *normalized);
  if (!chosen) return std::unexpected(new_cmd_error("STORE_NO_PACKAGE", pick(k_no_package), *normalized));
  return std::move(*chosen);
}

}  // namespace

std::string store_catalog_url() { return fmt::format("https://{}/v7.0/products", net::k_store_catalog_host); }

std::optional<StorePackagePick> select_catalog_package(const CatalogProduct& product, std::string_view arch) {
  std::set<std::string> seen;
  std::optional<Candidate> held;
  for (const auto& availability : product.DisplaySkuAvailabilities) {
    if (!availability.Sku || !availability.Sku->Properties) continue;
    for (const auto& package : availability.Sku->Properties->Packages) {
      const std::string full_name(trim_ws(package.PackageFullName));
      if (full_name.empty()) continue;
      if (!seen.insert(ascii_lower(full_name)).second) continue;
      auto candidate = candidate_of(package, full_name, arch);
      if (!candidate) continue;
      // Arrays of unsigned numbers compare part by part from the first.
      if (!held || candidate->version > held->version) held = std::move(candidate);
    }
  }
  if (!held) return std::nullopt;
  return std::move(held->pick);
}

Result<StorePackagePick> query_display_catalog(std::string_view arch) {
  const auto started = std::chrono::steady_clock::now();
  auto client = QN_TRY(net::shared_client(net::ClientKind::store_api));
  CmdError last;
  for (auto market : k_markets) {
    auto picked = query_market(*client, market, arch);
    if (picked) {
      picked->elapsed_ms = static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
      return picked;
    }
    last = std::move(picked.error());
  }
  return std::unexpected(last);
}

}  // namespace qn::sources
