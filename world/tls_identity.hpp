#pragma once
// The world's own TLS trust: a fresh test authority and one server certificate that names
// every host the world serves.
#include <expected>
#include <string>
#include <vector>

#include "x509_tools.hpp"

namespace qn::world {

struct TlsIdentity {
  PkeyPtr ca_key;
  X509Ptr ca;
  PkeyPtr key;
  X509Ptr cert;
};

std::expected<TlsIdentity, std::string> make_tls_identity(const std::vector<std::string>& hosts);

}  // namespace qn::world
