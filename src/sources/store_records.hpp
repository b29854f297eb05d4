#pragma once
// The JSON records read from the Store display catalogue and the Store content service.
// Reading is strict: a wrong type, a duplicated key or trailing text fails the whole document
// with the reader's error text, "{} at line {} column {}".
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qn::sources {

struct PlatformDep {
  std::string PlatformName;
};

struct FulfillmentData {
  std::string WuCategoryId;
  std::optional<std::string> PackageFamilyName;
};

struct CatalogPackage {
  std::string PackageFullName;
  std::optional<std::string> PackageFamilyName;
  std::optional<std::string> PackageFormat;
  std::optional<std::string> ResourceId;
  std::optional<bool> IsResourcePackage;
  std::vector<std::string> Architectures;
  std::vector<PlatformDep> PlatformDependencies;
  std::optional<std::string> HashAlgorithm;
  std::optional<std::string> Hash;
  std::optional<std::uint64_t> MaxDownloadSizeInBytes;
  std::optional<FulfillmentData> Fulfillment;  // key "FulfillmentData"
};

struct SkuProperties {
  std::vector<CatalogPackage> Packages;
};

struct CatalogSku {
  std::optional<SkuProperties> Properties;
};

struct SkuAvailability {
  std::optional<CatalogSku> Sku;
};

struct CatalogProduct {
  std::optional<std::string> ProductId;
  std::vector<SkuAvailability> DisplaySkuAvailabilities;
};

struct CatalogRoot {
  std::optional<CatalogProduct> Product;
};

struct SfsContentId {
  std::string Version;
};

struct SfsSelectResponse {
  std::optional<SfsContentId> ContentId;
};

struct SfsHashes {
  std::optional<std::string> Sha256;
};

struct SfsFileEntry {
  std::string FileMoniker;
  std::uint64_t SizeInBytes = 0;
  std::string Url;
  std::optional<SfsHashes> Hashes;
};

// Each reading takes a whole response body; the error is the JSON error text. Bodies over
// 32 MiB are refused, nesting deeper than 128 fails; the readers keep no state.
std::expected<CatalogRoot, std::string> read_catalog_root(std::string_view body);
std::expected<SfsSelectResponse, std::string> read_sfs_select_response(std::string_view body);
std::expected<std::vector<SfsFileEntry>, std::string> read_sfs_file_list(std::string_view body);

}  // namespace qn::sources
