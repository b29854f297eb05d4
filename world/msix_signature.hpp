#pragma once
// The package signature of the simulated machine. `AppxSignature.p7x` holds the four bytes
// "PKCX" followed by a DER CMS SignedData (OpenSSL CMS, content embedded) made with the
// publisher's key over the digest document of msix_digest.hpp. A package counts as signed
// when that signature verifies, the document matches the archive, and the signer certificate
// (with the code-signing usage) chains to a trusted root.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "cms_signature.hpp"
#include "signing_identity.hpp"

namespace qn::world {

// The bytes of `AppxSignature.p7x` for a digest document.
std::expected<std::string, std::string> sign_digest_document(const std::string& document,
                                                             const SigningIdentity& signer);

SignatureCheck check_msix_signature(const std::filesystem::path& package, const std::vector<X509*>& trusted_roots);

}  // namespace qn::world
