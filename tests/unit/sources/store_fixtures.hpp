#pragma once
// Store documents built in code: catalogue packages, catalogue documents, select answers and
// file lists, with the served app's identity filled in unless a test changes it.
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "net/service_hosts.hpp"

namespace qn::test {

// SHA-256 of "abc" and of "abd", in hexadecimal.
inline constexpr std::string_view k_digest_a = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
inline constexpr std::string_view k_digest_b = "a52d159f262b2c6ddb724a61840befc36eb30c88877a4030b65cbe86298449c9";

inline std::string full_name(std::string_view version, std::string_view arch = "x64") {
  return fmt::format("Ostrel.Pavik_{}_{}__7h3mwtk5r9fe1", version, arch);
}

inline nlohmann::json catalog_package(const std::string& name, std::string_view digest = k_digest_a,
                                      std::string_view content_id = "3f6a1b2c-9d8e-4f70-a1b2-c3d4e5f60718") {
  return {{"PackageFullName", name},
          {"PackageFamilyName", "Ostrel.Pavik_7h3mwtk5r9fe1"},
          {"PackageFormat", "Msix"},
          {"Architectures", {"x64"}},
          {"PlatformDependencies", {{{"PlatformName", "Windows.Desktop"}}}},
          {"HashAlgorithm", "SHA256"},
          {"Hash", std::string(digest)},
          {"MaxDownloadSizeInBytes", 123456789},
          {"FulfillmentData", {{"WuCategoryId", std::string(content_id)}, {"PackageFamilyName", "Ostrel.Pavik_7h3mwtk5r9fe1"}}}};
}

// One SKU per list of packages.
inline nlohmann::json catalog_document(const std::vector<std::vector<nlohmann::json>>& skus,
                                       std::string_view product_id = "9QHV4MBT7RXN") {
  nlohmann::json availabilities = nlohmann::json::array();
  for (const auto& packages : skus) {
    availabilities.push_back({{"Sku", {{"Properties", {{"Packages", packages}}}}}});
  }
  return {{"Product", {{"ProductId", std::string(product_id)}, {"DisplaySkuAvailabilities", availabilities}}}};
}

inline std::string select_answer(std::string_view version) {
  return nlohmann::json({{"ContentId", {{"Version", std::string(version)}}}}).dump();
}

inline nlohmann::json sfs_file(const std::string& moniker, std::uint64_t size, const std::string& url,
                               std::string_view digest = k_digest_a) {
  return {{"FileMoniker", moniker}, {"SizeInBytes", size}, {"Url", url}, {"Hashes", {{"Sha256", std::string(digest)}}}};
}

inline std::string edge_url(std::string_view path = "/files/Quillon.msix?P1=sig") {
  return fmt::format("https://edge1.{}{}", net::k_store_delivery_domain, path);
}

}  // namespace qn::test
