#pragma once
// The Store display catalogue query: the newest official MSIX of the served app for one
// architecture.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"
#include "sources/store_records.hpp"

namespace qn::sources {

inline constexpr std::string_view k_store_product_id = "9QHV4MBT7RXN";
inline constexpr std::string_view k_store_package_name = "Ostrel.Pavik";
inline constexpr std::string_view k_store_publisher_id = "7h3mwtk5r9fe1";
inline constexpr std::string_view k_store_family_name = "Ostrel.Pavik_7h3mwtk5r9fe1";

struct StorePackagePick {
  std::string package_full_name;  // trimmed, in the catalogue's case
  std::string version_text;
  std::string content_id;
  std::string sha256;  // 64 lower-case hexadecimal digits
  std::string arch;    // "x64" or "arm64"
  std::uint64_t max_download_size = 0;
  std::uint64_t elapsed_ms = 0;

  bool operator==(const StorePackagePick&) const = default;
};

// "https://{catalogue host}/v7.0/products".
std::string store_catalog_url();

// Blocks for up to two requests (the markets CN, then US).
Result<StorePackagePick> query_display_catalog(std::string_view arch);

// The package selection over one catalogue document; nothing when no package passes.
std::optional<StorePackagePick> select_catalog_package(const CatalogProduct& product, std::string_view normalized_arch);

}  // namespace qn::sources
