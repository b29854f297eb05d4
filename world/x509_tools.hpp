#pragma once
// Small owning wrappers and helpers around OpenSSL for the world's test certificates: keys,
// certificates issued by a test authority, PEM text, and names in the Windows form.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qn::world {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;

enum class KeyKind { ec_p256, rsa_2048 };

std::expected<PkeyPtr, std::string> generate_key(KeyKind kind);

// What a new certificate says about its subject. The subject is a distinguished name in the
// Windows form ("CN=..., O=..., C=..."), most specific part first; values hold no commas.
struct CertProfile {
  std::string subject;
  bool is_ca = false;
  std::string key_usage;           // e.g. "critical,digitalSignature"
  std::string extended_key_usage;  // e.g. "codeSigning", "serverAuth"; empty for none
  std::vector<std::string> dns_names;
  long valid_from_seconds = -86400;  // relative to now
  long valid_days = 3650;
};

// Issues a certificate for `subject_key`; without an issuer it is self-signed.
std::expected<X509Ptr, std::string> issue_certificate(const CertProfile& profile, EVP_PKEY* subject_key,
                                                      X509* issuer, EVP_PKEY* issuer_key);

std::string certificate_pem(X509* cert);
std::string private_key_pem(EVP_PKEY* key);
std::expected<X509Ptr, std::string> read_certificate_pem(std::string_view pem);
std::expected<std::vector<X509Ptr>, std::string> read_certificates_pem(std::string_view pem);
std::expected<PkeyPtr, std::string> read_private_key_pem(std::string_view pem);

// "CN=..., O=..., C=..." as Windows prints a certificate name (stateOrProvinceName is "S").
std::string windows_name(const X509_NAME* name);
// Upper-case hexadecimal SHA-1 of the DER form, as Windows names a thumbprint.
std::string thumbprint_sha1(X509* cert);
// Lower-case hexadecimal SHA-256 of the DER form.
std::string fingerprint_sha256(X509* cert);

// The text of the last OpenSSL errors of this thread (and clears them).
std::string openssl_error_text();

}  // namespace qn::world
