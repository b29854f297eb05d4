// A lenient stand-in of the Store record readers, linked into these tests only until the real
// readers are part of qn_sources (tests/CMakeLists.txt drops it once store_records.cpp exists).
// The tests here feed it well-formed documents; the strict rules are the real readers' tests.
#include <nlohmann/json.hpp>

#include "sources/store_records.hpp"

namespace qn::sources {
namespace {

using nlohmann::json;

std::optional<std::string> opt_text(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string text(const json& object, const char* key) { return opt_text(object, key).value_or(""); }

CatalogPackage read_package(const json& value) {
  CatalogPackage package;
  package.PackageFullName = text(value, "PackageFullName");
  package.PackageFamilyName = opt_text(value, "PackageFamilyName");
  package.PackageFormat = opt_text(value, "PackageFormat");
  package.ResourceId = opt_text(value, "ResourceId");
  if (auto it = value.find("IsResourcePackage"); it != value.end() && it->is_boolean()) package.IsResourcePackage = it->get<bool>();
  if (auto it = value.find("Architectures"); it != value.end() && it->is_array()) {
    for (const auto& arch : *it) package.Architectures.push_back(arch.get<std::string>());
  }
  if (auto it = value.find("PlatformDependencies"); it != value.end() && it->is_array()) {
    for (const auto& dep : *it) package.PlatformDependencies.push_back({text(dep, "PlatformName")});
  }
  package.HashAlgorithm = opt_text(value, "HashAlgorithm");
  package.Hash = opt_text(value, "Hash");
  if (auto it = value.find("MaxDownloadSizeInBytes"); it != value.end() && it->is_number_unsigned()) {
    package.MaxDownloadSizeInBytes = it->get<std::uint64_t>();
  }
  if (auto it = value.find("FulfillmentData"); it != value.end() && it->is_object()) {
    package.Fulfillment = FulfillmentData{text(*it, "WuCategoryId"), opt_text(*it, "PackageFamilyName")};
  }
  return package;
}

std::expected<json, std::string> parse(std::string_view body) {
  try {
    return json::parse(body);
  } catch (const json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

}  // namespace

std::expected<CatalogRoot, std::string> read_catalog_root(std::string_view body) {
  auto document = parse(body);
  if (!document) return std::unexpected(document.error());
  if (!document->is_object()) return std::unexpected(std::string("invalid type: expected struct CatalogRoot"));
  CatalogRoot root;
  auto product = document->find("Product");
  if (product == document->end() || !product->is_object()) return root;
  root.Product = CatalogProduct{};
  root.Product->ProductId = opt_text(*product, "ProductId");
  if (auto skus = product->find("DisplaySkuAvailabilities"); skus != product->end() && skus->is_array()) {
    for (const auto& availability : *skus) {
      SkuAvailability entry;
      if (auto sku = availability.find("Sku"); sku != availability.end() && sku->is_object()) {
        entry.Sku = CatalogSku{};
        if (auto props = sku->find("Properties"); props != sku->end() && props->is_object()) {
          entry.Sku->Properties = SkuProperties{};
          if (auto packages = props->find("Packages"); packages != props->end() && packages->is_array()) {
            for (const auto& package : *packages) entry.Sku->Properties->Packages.push_back(read_package(package));
          }
        }
      }
      root.Product->DisplaySkuAvailabilities.push_back(std::move(entry));
    }
  }
  return root;
}

std::expected<SfsSelectResponse, std::string> read_sfs_select_response(std::string_view body) {
  auto document = parse(body);
  if (!document) return std::unexpected(document.error());
  if (!document->is_object()) return std::unexpected(std::string("invalid type: expected struct SfsSelectResponse"));
  SfsSelectResponse response;
  if (auto id = document->find("ContentId"); id != document->end() && id->is_object()) {
    response.ContentId = SfsContentId{text(*id, "Version")};
  }
  return response;
}

std::expected<std::vector<SfsFileEntry>, std::string> read_sfs_file_list(std::string_view body) {
  auto document = parse(body);
  if (!document) return std::unexpected(document.error());
  if (!document->is_array()) return std::unexpected(std::string("invalid type: expected a sequence"));
  std::vector<SfsFileEntry> files;
  for (const auto& value : *document) {
    SfsFileEntry entry;
    entry.FileMoniker = text(value, "FileMoniker");
    if (auto size = value.find("SizeInBytes"); size != value.end() && size->is_number_unsigned()) {
      entry.SizeInBytes = size->get<std::uint64_t>();
    }
    entry.Url = text(value, "Url");
    if (auto hashes = value.find("Hashes"); hashes != value.end() && hashes->is_object()) {
      entry.Hashes = SfsHashes{opt_text(*hashes, "Sha256")};
    }
    files.push_back(std::move(entry));
  }
  return files;
}

}  // namespace qn::sources
