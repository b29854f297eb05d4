#include "store_answers.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "file_io.hpp"

namespace qn::world {
namespace {

using Ordered = nlohmann::ordered_json;

std::string fmt_sku(std::uint64_t sku) { return fmt::format("{:04}", 10 + sku); }

void apply_overrides(Ordered& object, const nlohmann::json& fields, const std::vector<std::string>& drop) {
  for (const auto& [key, value] : fields.items()) object[key] = value;
  for (const auto& key : drop) object.erase(key);
}

Ordered catalog_package(const CatalogEntry& entry, const ServedPackage& package) {
  const std::string hash = entry.hash == "hex" ? package.sha256 : hex_to_base64(package.sha256);
  Ordered item = {
      {"PackageFullName", package.full_name},
      {"PackageFamilyName", k_package_family},
      {"PackageFormat", "Msix"},
      {"PackageId", package.full_name + "-x"},
      {"Architectures", Ordered::array({package.arch})},
      {"Languages", Ordered::array({"en-us"})},
      {"PlatformDependencies", Ordered::array({{{"PlatformName", "Windows.Desktop"},
                                               {"MinVersion", 2814751249547264ULL},
                                               {"MaxTested", 2814751249547264ULL}}})},
      {"HashAlgorithm", "SHA256"},
      {"Hash", hash},
      {"MaxDownloadSizeInBytes", package.size},
      {"MaxInstallSizeInBytes", package.size * 2},
      {"Version", "0"},
      {"FulfillmentData",
       {{"ProductId", k_store_product_id},
        {"WuBundleId", entry.content_id + "-bundle"},
        {"WuCategoryId", entry.content_id},
        {"PackageFamilyName", k_package_family},
        {"SkuId", "0010"}}},
  };
  apply_overrides(item, entry.fields, entry.drop);
  return item;
}

}  // namespace

Ordered catalog_document(const ServedState& state) {
  const StoreRecipe& store = state.scenario.store;
  std::uint64_t skus = 1;
  for (const auto& entry : store.catalog) skus = std::max<std::uint64_t>(skus, entry.sku + 1);
  Ordered availabilities = Ordered::array();
  for (std::uint64_t sku = 0; sku < skus; ++sku) {
    Ordered packages = Ordered::array();
    for (const auto& entry : store.catalog) {
      if (entry.sku == sku) packages.push_back(catalog_package(entry, state.packages.at(entry.package)));
    }
    availabilities.push_back({{"Sku",
                               {{"SkuId", fmt_sku(sku)},
                                {"Properties", {{"FulfillmentType", "WindowsUpdate"}, {"Packages", packages}}}}},
                              {"Availabilities", Ordered::array({{{"AvailabilityId", "9PL0RZTSMCQK"}}})}});
  }
  return {{"Product",
           {{"ProductId", store.product_id},
            {"ProductKind", "Application"},
            {"LocalizedProperties", Ordered::array({{{"ProductTitle", "Quillon"}, {"PublisherName", "Ostrel"}}})},
            {"DisplaySkuAvailabilities", availabilities}}}};
}

std::optional<Ordered> select_document(const ServedState& state, const std::string& content_id) {
  const auto found = state.scenario.store.content.find(content_id);
  if (found == state.scenario.store.content.end()) return std::nullopt;
  Ordered files = Ordered::array();
  for (const auto& file : found->second.files) {
    const ServedPackage& package = state.packages.at(file.package);
    files.push_back({{"FileId", content_id + "-" + package.sha256.substr(0, 8)}, {"FileMoniker", file.name.value_or(package.full_name)}});
  }
  return Ordered{{"ContentId", {{"Namespace", "default"}, {"Id", content_id}, {"Version", found->second.version}}},
                 {"Files", files}};
}

std::optional<Ordered> file_list_document(const ServedState& state, const std::string& content_id,
                                          const std::string& version) {
  const auto found = state.scenario.store.content.find(content_id);
  if (found == state.scenario.store.content.end() || found->second.version != version) return std::nullopt;
  const auto& urls = state.file_urls.at(content_id);
  Ordered list = Ordered::array();
  for (size_t i = 0; i < found->second.files.size(); ++i) {
    const ContentFile& file = found->second.files[i];
    const ServedPackage& package = state.packages.at(file.package);
    Ordered item = {
        {"FileId", content_id + "-" + package.sha256.substr(0, 8)},
        {"FileMoniker", file.name.value_or(package.full_name)},
        {"SizeInBytes", package.size},
        {"Hashes", {{"Sha1", package.sha256.substr(0, 40)}, {"Sha256", hex_to_base64(package.sha256)}}},
        {"DeliveryOptimization", {{"Description", "simulated"}}},
        {"Url", urls[i]},
    };
    apply_overrides(item, file.fields, file.drop);
    list.push_back(std::move(item));
  }
  return list;
}

void apply_json_effects(Ordered& document, const Effects& effects) {
  for (const auto& [pointer, value] : effects.json_set) {
    try {
      document[Ordered::json_pointer(pointer)] = value;
    } catch (const nlohmann::json::exception&) {
      // A pointer that does not fit this answer leaves it as it is.
    }
  }
  for (const auto& pointer : effects.json_drop) {
    try {
      const Ordered::json_pointer path(pointer);
      if (path.empty()) continue;
      Ordered& parent = document.at(path.parent_pointer());
      const std::string last = path.back();
      if (parent.is_object()) {
        parent.erase(last);
      } else if (parent.is_array()) {
        parent.erase(static_cast<size_t>(std::stoul(last)));
      }
    } catch (const std::exception&) {
      // As above.
    }
  }
}

}  // namespace qn::world
