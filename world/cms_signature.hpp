#pragma once
// The CMS SignedData at the heart of every signature of the simulated machine, packages and
// executables alike: made with the publisher's key over a signed document (content embedded),
// opened and checked against the document, then the signer judged against trusted roots.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "signing_identity.hpp"
#include "x509_tools.hpp"

namespace qn::world {

// The status texts are those Windows reports for an Authenticode signature.
struct SignatureCheck {
  std::string status;      // Valid, NotSigned, HashMismatch, UnknownError, NotSupportedFileFormat
  std::string subject;     // the signer certificate's subject, Windows form
  std::string issuer;      // its issuer, Windows form
  std::string thumbprint;  // SHA-1 of the signer certificate, upper-case hexadecimal
  std::string detail;      // why it is not Valid
};

SignatureCheck failed_signature(std::string status, std::string detail);

// DER CMS SignedData over `content` (embedded, binary), signed by the publisher.
std::expected<std::string, std::string> sign_content(std::string_view content, const SigningIdentity& signer);

struct OpenedSignature {
  std::string content;  // the signed document
  X509Ptr signer;
  std::vector<X509Ptr> carried;  // the certificates the signature carries
  SignatureCheck names;  // subject, issuer and thumbprint of the signer; no status yet
};

// The signature opened and its content verified: UnknownError when it is no CMS or names no
// single signer, HashMismatch when the content does not match the signature.
std::expected<OpenedSignature, SignatureCheck> open_signature(std::string_view der);

// Valid when the signer may sign code and chains to a trusted root; UnknownError otherwise.
SignatureCheck judge_signer(const OpenedSignature& opened, const std::vector<X509*>& trusted_roots);

}  // namespace qn::world
