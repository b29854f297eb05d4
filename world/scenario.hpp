#pragma once
// A scenario: what the world serves (packages, the vendor CDN, the Store catalogue, content
// and delivery) and the faults it injects. Read strictly from JSON; docs/design.md describes
// the format.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "faults.hpp"
#include "msix_builder.hpp"
#include "release_service.hpp"
#include "signing_identity.hpp"

namespace qn::world {

inline constexpr const char* k_default_signer = "default";

struct SignerRecipe {
  SignerProfile profile;
  bool trusted = true;  // registered in the simulated machine
};

// A package the world builds with its builder, or a file under the world's root.
struct PackageRecipe {
  std::optional<MsixRecipe> build;
  std::optional<std::string> signer;  // a build's signer; none for an unsigned build
  std::optional<std::filesystem::path> file;
  std::string name;
  std::string version;
  std::string arch;
};

struct CdnEntry {
  std::string package;
  std::optional<std::optional<std::string>> version;  // unset: the package's; empty: no header
  std::optional<std::optional<std::string>> etag;     // unset: made from the digest; empty: none
  bool ranges = true;
};

struct LicenseRecipe {
  std::optional<std::string> text;
  std::optional<std::filesystem::path> file;
};

struct CatalogEntry {
  std::string package;
  std::string content_id;
  std::uint64_t sku = 0;
  std::string hash = "base64";  // how Hash is written: base64 or hex
  nlohmann::json fields = nlohmann::json::object();  // CatalogPackage members over the defaults
  std::vector<std::string> drop;                     // CatalogPackage members left out
};

struct ContentFile {
  std::string package;
  std::optional<std::string> name;  // FileMoniker; the catalogue's full name by default
  std::optional<std::string> url;   // an address on a delivery host; made up by default
  nlohmann::json fields = nlohmann::json::object();
  std::vector<std::string> drop;
};

struct ContentEntry {
  std::string version;
  std::vector<ContentFile> files;
};

struct StoreRecipe {
  std::string product_id = std::string(k_store_product_id);
  std::vector<CatalogEntry> catalog;
  std::map<std::string, ContentEntry> content;  // by content id
};

struct Scenario {
  std::map<std::string, SignerRecipe> signers;
  std::map<std::string, PackageRecipe> packages;
  std::map<std::string, CdnEntry> cdn;  // by architecture
  std::optional<LicenseRecipe> license;
  StoreRecipe store;
  ReleaseRecipe releases;
  std::vector<std::string> extra_hosts;
  std::vector<Fault> faults;
};

std::expected<Scenario, std::string> parse_scenario(const nlohmann::json& document);

// The licence document served when a scenario names none.
std::string default_license_text();

}  // namespace qn::world
