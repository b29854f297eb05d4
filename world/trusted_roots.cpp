#include "trusted_roots.hpp"

#include <nlohmann/json.hpp>

#include "sim_store.hpp"

namespace qn::world {
namespace sim = qn::platform::sim;

std::expected<void, std::string> register_trusted_root(const std::filesystem::path& machine, X509* root) {
  const nlohmann::json entry = {
      {"subject", windows_name(X509_get_subject_name(root))},
      {"thumbprint", thumbprint_sha1(root)},
      {"pem", certificate_pem(root)},
  };
  return sim::update_state(machine, k_trusted_roots_file,
                           [&](nlohmann::json& roots) { roots[fingerprint_sha256(root)] = entry; });
}

std::expected<void, std::string> unregister_trusted_root(const std::filesystem::path& machine, X509* root) {
  return sim::update_state(machine, k_trusted_roots_file,
                           [&](nlohmann::json& roots) { roots.erase(fingerprint_sha256(root)); });
}

std::expected<std::vector<X509Ptr>, std::string> load_trusted_roots(const std::filesystem::path& machine) {
  auto roots = sim::read_state(machine, k_trusted_roots_file);
  if (!roots) return std::unexpected(roots.error());
  std::vector<X509Ptr> certs;
  for (const auto& [fingerprint, entry] : roots->items()) {
    if (!entry.is_object() || !entry.contains("pem") || !entry["pem"].is_string()) {
      return std::unexpected("trusted root " + fingerprint + " has no PEM text");
    }
    auto cert = read_certificate_pem(entry["pem"].get<std::string>());
    if (!cert) return std::unexpected("trusted root " + fingerprint + ": " + cert.error());
    certs.push_back(std::move(*cert));
  }
  return certs;
}

}  // namespace qn::world
