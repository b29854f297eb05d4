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

#include "signing_identity.hpp"

namespace qn::world {

// The status texts are those Windows reports for a package's Authenticode signature.
struct SignatureCheck {
  std::string status;  // Valid, NotSigned, HashMismatch, UnknownError, NotSupportedFileFormat
  std::string subject;     // the signer certificate's subject, Windows form
  std::string issuer;      // its issuer, Windows form
  std::string thumbprint;  // SHA-1 of the signer certificate, upper-case hexadecimal
  std::string detail;      // why it is not Valid
};

// The bytes of `AppxSignature.p7x` for a digest document.
std::expected<std::string, std::string> sign_digest_document(const std::string& document,
                                                             const SigningIdentity& signer);

SignatureCheck check_msix_signature(const std::filesystem::path& package, const std::vector<X509*>& trusted_roots);

}  // namespace qn::world
