#include "scenario.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "json_fields.hpp"

namespace qn::world {
namespace {

using Json = nlohmann::json;

template <class T>
using Parsed = std::expected<T, std::string>;

const Json& or_empty(const Json* value) {
  static const Json empty = Json::object();
  return value ? *value : empty;
}

Parsed<std::vector<std::string>> text_list(const Json* value, const std::string& where) {
  std::vector<std::string> out;
  if (!value) return out;
  if (!value->is_array()) return std::unexpected(where + " must be a list of texts");
  for (const auto& item : *value) {
    if (!item.is_string()) return std::unexpected(where + " must be a list of texts");
    out.push_back(item.get<std::string>());
  }
  return out;
}

Parsed<SignerRecipe> parse_signer(const Json& value, const std::string& name) {
  JsonFields fields(value, "signer " + name);
  SignerRecipe signer;
  if (auto root = fields.text("root_subject")) signer.profile.root_subject = *root;
  if (auto publisher = fields.text("publisher_subject")) signer.profile.publisher_subject = *publisher;
  signer.trusted = fields.flag("trusted").value_or(true);
  if (auto done = fields.finish(); !done) return std::unexpected(done.error());
  return signer;
}

Parsed<PackageRecipe> parse_build(const Json& value, const std::string& where) {
  JsonFields fields(value, where);
  MsixRecipe recipe;
  if (auto name = fields.text("name")) recipe.name = *name;
  if (auto publisher = fields.text("publisher")) recipe.publisher = *publisher;
  const auto version = fields.text("version");
  const auto arch = fields.text("arch");
  recipe.size = fields.count("size").value_or(0);
  recipe.manifest = fields.text("manifest");
  PackageRecipe package;
  package.signer = k_default_signer;
  if (fields.is_null("signer")) {
    package.signer.reset();
  } else if (auto signer = fields.text("signer")) {
    package.signer = *signer;
  }
  if (auto done = fields.finish(); !done) return std::unexpected(done.error());
  if (!version || !arch) return std::unexpected(where + " needs \"version\" and \"arch\"");
  recipe.version = *version;
  recipe.arch = *arch;
  package.name = recipe.name;
  package.version = recipe.version;
  package.arch = recipe.arch;
  package.build = std::move(recipe);
  return package;
}

Parsed<PackageRecipe> parse_package(const Json& value, const std::string& key) {
  const std::string where = "package " + key;
  if (value.is_object() && value.contains("build")) {
    if (value.size() != 1) return std::unexpected(where + ": \"build\" stands alone");
    return parse_build(value["build"], where + " build");
  }
  JsonFields fields(value, where);
  PackageRecipe package;
  const auto file = fields.text("file");
  package.name = fields.text("name").value_or(std::string(k_package_name));
  const auto version = fields.text("version");
  const auto arch = fields.text("arch");
  if (auto done = fields.finish(); !done) return std::unexpected(done.error());
  if (!file || !version || !arch) return std::unexpected(where + " needs \"build\", or \"file\" with \"version\" and \"arch\"");
  package.file = *file;
  package.version = *version;
  package.arch = *arch;
  return package;
}

// Absent: unset; null: set to nothing; a text: set to it.
std::optional<std::optional<std::string>> optional_text(JsonFields& fields, const std::string& key) {
  if (fields.is_null(key)) return std::optional<std::string>();
  if (auto value = fields.text(key)) return std::optional<std::string>(*value);
  return std::nullopt;
}

Parsed<CdnEntry> parse_cdn_entry(const Json& value, const std::string& arch) {
  JsonFields fields(value, "cdn " + arch);
  CdnEntry entry;
  entry.package = fields.text("package").value_or("");
  entry.version = optional_text(fields, "version");
  entry.etag = optional_text(fields, "etag");
  entry.ranges = fields.flag("ranges").value_or(true);
  if (auto done = fields.finish(); !done) return std::unexpected(done.error());
  if (entry.package.empty()) return std::unexpected("cdn " + arch + " needs \"package\"");
  return entry;
}

Parsed<LicenseRecipe> parse_license(const Json& value) {
  JsonFields fields(value, "cdn license");
  LicenseRecipe license;
  license.text = fields.text("text");
  if (auto file = fields.text("file")) license.file = *file;
  if (auto done = fields.finish(); !done) return std::unexpected(done.error());
  if (license.text.has_value() == license.file.has_value()) return std::unexpected("cdn license needs \"text\" or \"file\"");
  return license;
}

Parsed<void> parse_cdn(const Json& value, Scenario& scenario) {
  if (!value.is_object()) return std::unexpected("\"cdn\" must be an object");
  scenario.license = LicenseRecipe{.text = default_license_text(), .file = std::nullopt};
  for (const auto& [key, item] : value.items()) {
    if (key == "license") {
      if (item.is_null()) {
        scenario.license.reset();
        continue;
      }
      auto license = parse_license(item);
      if (!license) return std::unexpected(license.error());
      scenario.license = *license;
    } else if (key == "x64" || key == "arm64") {
      if (item.is_null()) continue;
      auto entry = parse_cdn_entry(item, key);
      if (!entry) return std::unexpected(entry.error());
      scenario.cdn[key] = *entry;
    } else {
      return std::unexpected("cdn: unknown member \"" + key + "\" (x64, arm64, license)");
    }
  }
  return {};
}

Parsed<std::pair<Json, std::vector<std::string>>> overrides(JsonFields& fields, const std::string& where) {
  Json values = Json::object();
  if (const auto* given = fields.raw("fields")) {
    if (!given->is_object()) return std::unexpected(where + ": \"fields\" must be an object");
    values = *given;
  }
  auto drop = text_list(fields.raw("drop"), where + ": \"drop\"");
  if (!drop) return std::unexpected(drop.error());
  return std::pair{values, *drop};
}

Parsed<CatalogEntry> parse_catalog_entry(const Json& value, size_t index) {
  const std::string where = fmt::format("store catalog entry {}", index);
  JsonFields fields(value, where);
  CatalogEntry entry;
  entry.package = fields.text("package").value_or("");
  entry.content_id = fields.text("content_id").value_or("");
  entry.sku = fields.count("sku").value_or(0);
  entry.hash = fields.text("hash").value_or("base64");
  auto extra = overrides(fields, where);
  if (auto done = fields.finish(); !done) return std::unexpected(done.error());
  if (!extra) return std::unexpected(extra.error());
  std::tie(entry.fields, entry.drop) = *extra;
  if (entry.package.empty() || entry.content_id.empty()) return std::unexpected(where + " needs \"package\" and \"content_id\"");
  if (entry.hash != "base64" && entry.hash != "hex") return std::unexpected(where + ": \"hash\" is base64 or hex");
  if (entry.sku > 16) return std::unexpected(where + ": \"sku\" is at most 16");
  return entry;
}

Parsed<ContentEntry> parse_content_entry(const Json& value, const std::string& id) {
  const std::string where = "store content " + id;
  JsonFields fields(value, where);
  ContentEntry entry;
  entry.version = fields.text("version").value_or("");
  const Json* files = fields.raw("files");
  if (auto done = fields.finish(); !done) return std::unexpected(done.error());
  if (files && !files->is_array()) return std::unexpected(where + ": \"files\" must be a list");
  for (size_t i = 0; files && i < files->size(); ++i) {
    const std::string file_where = fmt::format("{} file {}", where, i);
    JsonFields file_fields((*files)[i], file_where);
    ContentFile file;
    file.package = file_fields.text("package").value_or("");
    file.name = file_fields.text("name");
    file.url = file_fields.text("url");
    auto extra = overrides(file_fields, file_where);
    if (auto done = file_fields.finish(); !done) return std::unexpected(done.error());
    if (!extra) return std::unexpected(extra.error());
    std::tie(file.fields, file.drop) = *extra;
    if (file.package.empty()) return std::unexpected(file_where + " needs \"package\"");
    entry.files.push_back(std::move(file));
  }
  return entry;
}

Parsed<void> parse_store(const Json& value, Scenario& scenario) {
  JsonFields fields(value, "store");
  if (auto id = fields.text("product_id")) scenario.store.product_id = *id;
  const Json* catalog = fields.raw("catalog");
  const Json* content = fields.raw("content");
  if (auto done = fields.finish(); !done) return std::unexpected(done.error());
  if (catalog && !catalog->is_array()) return std::unexpected("store: \"catalog\" must be a list");
  for (size_t i = 0; catalog && i < catalog->size(); ++i) {
    auto entry = parse_catalog_entry((*catalog)[i], i);
    if (!entry) return std::unexpected(entry.error());
    scenario.store.catalog.push_back(std::move(*entry));
  }
  if (content && !content->is_object()) return std::unexpected("store: \"content\" must map content ids to entries");
  for (const auto& [id, item] : or_empty(content).items()) {
    auto entry = parse_content_entry(item, id);
    if (!entry) return std::unexpected(entry.error());
    scenario.store.content[id] = std::move(*entry);
  }
  return {};
}

Parsed<void> check_references(const Scenario& scenario) {
  auto known = [&](const std::string& key) { return scenario.packages.contains(key); };
  for (const auto& [arch, entry] : scenario.cdn) {
    if (!known(entry.package)) return std::unexpected(fmt::format("cdn {} names an unknown package \"{}\"", arch, entry.package));
  }
  for (const auto& entry : scenario.store.catalog) {
    if (!known(entry.package)) return std::unexpected(fmt::format("store catalog names an unknown package \"{}\"", entry.package));
  }
  for (const auto& [id, entry] : scenario.store.content) {
    for (const auto& file : entry.files) {
      if (!known(file.package)) return std::unexpected(fmt::format("store content {} names an unknown package \"{}\"", id, file.package));
    }
  }
  for (const auto& [key, package] : scenario.packages) {
    if (package.signer && !scenario.signers.contains(*package.signer)) {
      return std::unexpected(fmt::format("package {} names an unknown signer \"{}\"", key, *package.signer));
    }
  }
  return {};
}

}  // namespace

std::string default_license_text() {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<License Version=\"1\" xmlns=\"urn:schemas-microsoft-com:windows:store:licensing:ls\">\n"
         "  <Binding><ProductID>9QHV4MBT7RXN</ProductID><PFN>Ostrel.Pavik_7h3mwtk5r9fe1</PFN></Binding>\n"
         "  <LicenseInfo Type=\"Full\" LicenseUsage=\"Offline\" />\n"
         "</License>\n";
}

std::expected<Scenario, std::string> parse_scenario(const nlohmann::json& document) {
  JsonFields fields(document, "scenario");
  Scenario scenario;
  scenario.signers[k_default_signer] = SignerRecipe{};
  scenario.license = LicenseRecipe{.text = default_license_text(), .file = std::nullopt};
  const Json* signers = fields.raw("signers");
  const Json* packages = fields.raw("packages");
  const Json* cdn = fields.raw("cdn");
  const Json* store = fields.raw("store");
  const Json* faults = fields.raw("faults");
  const Json* releases = fields.raw("releases");
  auto extra_hosts = text_list(fields.raw("extra_hosts"), "\"extra_hosts\"");
  if (auto done = fields.finish(); !done) return std::unexpected(done.error());
  if (!extra_hosts) return std::unexpected(extra_hosts.error());
  scenario.extra_hosts = *extra_hosts;

  if (signers && !signers->is_object()) return std::unexpected("\"signers\" must map names to signers");
  for (const auto& [name, item] : or_empty(signers).items()) {
    auto signer = parse_signer(item, name);
    if (!signer) return std::unexpected(signer.error());
    scenario.signers[name] = *signer;
  }
  if (packages && !packages->is_object()) return std::unexpected("\"packages\" must map keys to packages");
  for (const auto& [key, item] : or_empty(packages).items()) {
    auto package = parse_package(item, key);
    if (!package) return std::unexpected(package.error());
    scenario.packages[key] = std::move(*package);
  }
  if (cdn) {
    if (auto parsed = parse_cdn(*cdn, scenario); !parsed) return std::unexpected(parsed.error());
  }
  if (store) {
    if (auto parsed = parse_store(*store, scenario); !parsed) return std::unexpected(parsed.error());
  }
  if (releases) {
    auto parsed = parse_releases(*releases);
    if (!parsed) return std::unexpected(parsed.error());
    scenario.releases = std::move(*parsed);
  }
  if (faults && !faults->is_array()) return std::unexpected("\"faults\" must be a list");
  for (const auto& item : faults ? *faults : Json::array()) {
    auto fault = parse_fault(item);
    if (!fault) return std::unexpected(fault.error());
    scenario.faults.push_back(std::move(*fault));
  }
  if (auto checked = check_references(scenario); !checked) return std::unexpected(checked.error());
  return scenario;
}

}  // namespace qn::world
