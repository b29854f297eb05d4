#include "tls_identity.hpp"

namespace qn::world {

std::expected<TlsIdentity, std::string> make_tls_identity(const std::vector<std::string>& hosts) {
  if (hosts.empty()) return std::unexpected("a server certificate needs at least one host");
  TlsIdentity identity;
  auto ca_key = generate_key(KeyKind::ec_p256);
  if (!ca_key) return std::unexpected(ca_key.error());
  identity.ca_key = std::move(*ca_key);
  CertProfile ca_profile{.subject = "CN=Quillon World Test CA, O=Quillon World",
                         .is_ca = true,
                         .key_usage = "critical,keyCertSign,cRLSign",
                         .extended_key_usage = "",
                         .dns_names = {},
                         .valid_from_seconds = -3600,
                         .valid_days = 30};
  auto ca = issue_certificate(ca_profile, identity.ca_key.get(), nullptr, nullptr);
  if (!ca) return std::unexpected(ca.error());
  identity.ca = std::move(*ca);

  auto key = generate_key(KeyKind::ec_p256);
  if (!key) return std::unexpected(key.error());
  identity.key = std::move(*key);
  CertProfile server_profile{.subject = "CN=" + hosts.front() + ", O=Quillon World",
                             .is_ca = false,
                             .key_usage = "critical,digitalSignature",
                             .extended_key_usage = "serverAuth",
                             .dns_names = hosts,
                             .valid_from_seconds = -3600,
                             .valid_days = 30};
  auto cert = issue_certificate(server_profile, identity.key.get(), identity.ca.get(), identity.ca_key.get());
  if (!cert) return std::unexpected(cert.error());
  identity.cert = std::move(*cert);
  return identity;
}

}  // namespace qn::world
