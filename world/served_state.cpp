#include "served_state.hpp"

#include <algorithm>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "file_io.hpp"
#include "host_roles.hpp"

namespace qn::world {
namespace fs = std::filesystem;
namespace {

constexpr std::uint64_t k_license_cap = 4u << 20;

std::expected<SigningIdentity*, std::string> signer_for(const Scenario& scenario, const std::string& name,
                                                        const fs::path& root, SignerSet& signers) {
  const SignerProfile& profile = scenario.signers.at(name).profile;
  if (auto found = signers.find(name); found != signers.end() &&
                                       windows_name(X509_get_subject_name(found->second.root.get())) == profile.root_subject &&
                                       windows_name(X509_get_subject_name(found->second.publisher.get())) == profile.publisher_subject) {
    return &found->second;
  }
  auto identity = load_or_create_signing_identity(root / "signing" / name, profile);
  if (!identity) return std::unexpected(identity.error());
  signers.insert_or_assign(name, std::move(*identity));
  return &signers.at(name);
}

// Built packages are kept under a name made from everything that shapes them, so a restart
// with the same scenario serves the same bytes without building again.
std::expected<fs::path, std::string> build_package(const std::string& key, const PackageRecipe& package,
                                                   const SigningIdentity* signer, const fs::path& root) {
  const MsixRecipe& recipe = *package.build;
  const std::string shape = fmt::format("{}|{}|{}|{}|{}|{}|{}", recipe.name, recipe.publisher, recipe.version, recipe.arch,
                                        recipe.size, recipe.manifest.value_or(""),
                                        signer ? fingerprint_sha256(signer->publisher.get()) : "unsigned");
  const fs::path path = root / "packages" / fmt::format("{}-{}.msix", key, sha256_hex(shape).substr(0, 12));
  std::error_code error;
  if (fs::is_regular_file(path, error)) return path;
  auto built = build_msix(path, recipe, signer);
  if (!built) return std::unexpected(fmt::format("package {}: {}", key, built.error()));
  return path;
}

std::expected<ServedPackage, std::string> serve_package(const std::string& key, const PackageRecipe& package,
                                                        const Scenario& scenario, const fs::path& root,
                                                        SignerSet& signers) {
  ServedPackage served;
  if (package.build) {
    SigningIdentity* signer = nullptr;
    if (package.signer) {
      auto found = signer_for(scenario, *package.signer, root, signers);
      if (!found) return std::unexpected(found.error());
      signer = *found;
    }
    auto path = build_package(key, package, signer, root);
    if (!path) return std::unexpected(path.error());
    served.path = *path;
  } else {
    served.path = package.file->is_absolute() ? *package.file : root / *package.file;
  }
  std::error_code error;
  if (!fs::is_regular_file(served.path, error)) return std::unexpected(fmt::format("package {}: no file {}", key, served.path.string()));
  served.size = fs::file_size(served.path, error);
  if (error) return std::unexpected(fmt::format("package {}: {}", key, error.message()));
  auto digest = sha256_file(served.path);
  if (!digest) return std::unexpected(digest.error());
  served.sha256 = *digest;
  served.name = package.name;
  served.version = package.version;
  served.arch = package.arch;
  served.full_name = fmt::format("{}_{}_{}__{}", package.name, package.version, package.arch, k_publisher_id);
  return served;
}

std::string made_up_url(const std::string& content_id, const std::string& version, size_t index) {
  const std::string token = sha256_hex(fmt::format("{}|{}|{}", content_id, version, index));
  return fmt::format("https://{}/filestreamingservice/files/{}-{}-{}-{}-{}?P1=1999999999&P2=404&P3=2&P4={}",
                     store_download_host(), token.substr(0, 8), token.substr(8, 4), token.substr(12, 4),
                     token.substr(16, 4), token.substr(20, 12), token.substr(32, 32));
}

std::expected<ServedReleaseFile, std::string> serve_release_file(const ReleaseFile& file, const fs::path& root) {
  ServedReleaseFile served;
  if (file.text) {
    served.bytes = std::make_shared<const std::string>(*file.text);
    served.size = served.bytes->size();
    return served;
  }
  served.path = file.file->is_absolute() ? *file.file : root / *file.file;
  std::error_code error;
  served.size = fs::file_size(*served.path, error);
  if (error) return std::unexpected(error.message());
  return served;
}

void collect_hosts(ServedState& state) {
  std::set<std::string> hosts = {vendor_cdn_host(), store_catalog_host(), store_content_host(), store_download_host(),
                                 releases_host(),   repo_host()};
  auto add_url = [&](const std::string& url) {
    if (auto host = url_host(url)) {
      hosts.insert(*host);
      if (auto secure = https_counterpart(*host)) hosts.insert(*secure);
    }
  };
  for (const auto& [id, urls] : state.file_urls) {
    for (const auto& url : urls) add_url(url);
  }
  for (const auto& fault : state.scenario.faults) {
    if (fault.effect.location) add_url(*fault.effect.location);
  }
  for (const auto& host : state.scenario.extra_hosts) hosts.insert(host);
  state.hosts.assign(hosts.begin(), hosts.end());
}

}  // namespace

std::expected<std::shared_ptr<const ServedState>, std::string> prepare_served_state(Scenario scenario,
                                                                                   const fs::path& root,
                                                                                   SignerSet& signers) {
  auto state = std::make_shared<ServedState>();
  for (const auto& [key, package] : scenario.packages) {
    auto served = serve_package(key, package, scenario, root, signers);
    if (!served) return std::unexpected(served.error());
    state->packages[key] = std::move(*served);
  }
  for (const auto& [id, content] : scenario.store.content) {
    auto& urls = state->file_urls[id];
    for (size_t i = 0; i < content.files.size(); ++i) {
      const ContentFile& file = content.files[i];
      urls.push_back(file.url.value_or(made_up_url(id, content.version, i)));
      state->delivery_paths[url_path(urls.back())] = file.package;
    }
  }
  if (scenario.license) {
    if (scenario.license->text) {
      state->license = *scenario.license->text;
    } else {
      const fs::path path = scenario.license->file->is_absolute() ? *scenario.license->file : root / *scenario.license->file;
      auto bytes = read_file_capped(path, k_license_cap);
      if (!bytes) return std::unexpected("licence: " + bytes.error());
      state->license = *bytes;
    }
  }
  for (const auto& [version, names] : scenario.releases.files) {
    for (const auto& [name, file] : names) {
      auto served = serve_release_file(file, root);
      if (!served) return std::unexpected(fmt::format("release file {}/{}: {}", version, name, served.error()));
      state->release_files[version + "/" + name] = std::move(*served);
    }
  }
  state->scenario = std::move(scenario);
  collect_hosts(*state);
  return std::shared_ptr<const ServedState>(std::move(state));
}

}  // namespace qn::world
