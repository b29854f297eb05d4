#include "x509_tools.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <fmt/format.h>

namespace qn::world {
namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

struct ExtFree {
  void operator()(X509_EXTENSION* ext) const { X509_EXTENSION_free(ext); }
};

std::string bio_text(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Windows lists the most specific part first; X.509 stores the most general first.
std::expected<void, std::string> fill_name(X509_NAME* name, std::string_view windows_form) {
  std::vector<std::pair<std::string, std::string>> parts;
  size_t start = 0;
  while (start <= windows_form.size()) {
    const size_t comma = windows_form.find(',', start);
    const std::string part = trim(windows_form.substr(start, comma == std::string_view::npos ? comma : comma - start));
    const size_t equals = part.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == part.size()) {
      return std::unexpected(fmt::format("bad name part '{}' in '{}'", part, windows_form));
    }
    std::string key = part.substr(0, equals);
    if (key == "S") key = "ST";
    parts.emplace_back(key, part.substr(equals + 1));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    const auto* value = reinterpret_cast<const unsigned char*>(it->second.c_str());
    if (X509_NAME_add_entry_by_txt(name, it->first.c_str(), MBSTRING_UTF8, value, -1, -1, 0) != 1) {
      return std::unexpected(fmt::format("bad name part '{}={}': {}", it->first, it->second, openssl_error_text()));
    }
  }
  return {};
}

std::expected<void, std::string> add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  if (value.empty()) return {};
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, ExtFree> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
  if (!ext || X509_add_ext(cert, ext.get(), -1) != 1) {
    return std::unexpected(fmt::format("cannot add extension {}={}: {}", OBJ_nid2sn(nid), value, openssl_error_text()));
  }
  return {};
}

std::string digest_hex(X509* cert, const EVP_MD* md, bool upper) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (X509_digest(cert, md, digest, &length) != 1) return {};
  std::string out;
  for (unsigned int i = 0; i < length; ++i) out += upper ? fmt::format("{:02X}", digest[i]) : fmt::format("{:02x}", digest[i]);
  return out;
}

}  // namespace

std::string openssl_error_text() {
  std::string text;
  while (const unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    if (!text.empty()) text += "; ";
    text += buffer;
  }
  return text.empty() ? std::string("unknown OpenSSL failure") : text;
}

std::expected<PkeyPtr, std::string> generate_key(KeyKind kind) {
  PkeyPtr key(kind == KeyKind::ec_p256 ? EVP_EC_gen("P-256") : EVP_RSA_gen(2048));
  if (!key) return std::unexpected("cannot generate a key: " + openssl_error_text());
  return key;
}

std::expected<X509Ptr, std::string> issue_certificate(const CertProfile& profile, EVP_PKEY* subject_key,
                                                      X509* issuer, EVP_PKEY* issuer_key) {
  X509Ptr cert(X509_new());
  if (!cert) return std::unexpected("cannot allocate a certificate");
  X509_set_version(cert.get(), 2);

  unsigned char serial_bytes[16];
  if (RAND_bytes(serial_bytes, sizeof serial_bytes) != 1) return std::unexpected("no random serial number");
  serial_bytes[0] &= 0x7f;  // a positive serial
  BIGNUM* serial = BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr);
  BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
  BN_free(serial);

  X509_gmtime_adj(X509_getm_notBefore(cert.get()), profile.valid_from_seconds);
  X509_time_adj_ex(X509_getm_notAfter(cert.get()), static_cast<int>(profile.valid_days), 0, nullptr);
  X509_set_pubkey(cert.get(), subject_key);

  if (auto filled = fill_name(X509_get_subject_name(cert.get()), profile.subject); !filled) {
    return std::unexpected(filled.error());
  }
  X509* signer = issuer ? issuer : cert.get();
  EVP_PKEY* signer_key = issuer ? issuer_key : subject_key;
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

  std::string alt_names;
  for (const auto& dns : profile.dns_names) alt_names += (alt_names.empty() ? "DNS:" : ",DNS:") + dns;
  const std::pair<int, std::string> extensions[] = {
      {NID_basic_constraints, profile.is_ca ? "critical,CA:TRUE" : "critical,CA:FALSE"},
      {NID_key_usage, profile.key_usage},
      {NID_ext_key_usage, profile.extended_key_usage},
      {NID_subject_key_identifier, "hash"},
      {NID_authority_key_identifier, issuer ? "keyid:always" : ""},
      {NID_subject_alt_name, alt_names},
  };
  for (const auto& [nid, value] : extensions) {
    if (auto added = add_extension(cert.get(), signer, nid, value); !added) return std::unexpected(added.error());
  }
  if (X509_sign(cert.get(), signer_key, EVP_sha256()) <= 0) {
    return std::unexpected("cannot sign the certificate: " + openssl_error_text());
  }
  return cert;
}

std::string certificate_pem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  return bio_text(bio.get());
}

std::string private_key_pem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  return bio_text(bio.get());
}

std::expected<X509Ptr, std::string> read_certificate_pem(std::string_view pem) {
  auto all = read_certificates_pem(pem);
  if (!all) return std::unexpected(all.error());
  if (all->size() != 1) return std::unexpected(fmt::format("expected one certificate, found {}", all->size()));
  return std::move(all->front());
}

std::expected<std::vector<X509Ptr>, std::string> read_certificates_pem(std::string_view pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  std::vector<X509Ptr> certs;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) certs.emplace_back(cert);
  ERR_clear_error();  // the end of the text reads as an error
  if (certs.empty()) return std::unexpected("no certificate in the PEM text");
  return certs;
}

std::expected<PkeyPtr, std::string> read_private_key_pem(std::string_view pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!key) return std::unexpected("no private key in the PEM text: " + openssl_error_text());
  return key;
}

std::string windows_name(const X509_NAME* name) {
  std::string out;
  for (int i = X509_NAME_entry_count(name) - 1; i >= 0; --i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    const int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry));
    std::string key = nid == NID_undef ? std::string("OID") : std::string(OBJ_nid2sn(nid));
    if (key == "ST") key = "S";
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
    const std::string value = length > 0 ? std::string(reinterpret_cast<char*>(utf8), static_cast<size_t>(length)) : "";
    OPENSSL_free(utf8);
    if (!out.empty()) out += ", ";
    out += key + "=" + value;
  }
  return out;
}

std::string thumbprint_sha1(X509* cert) { return digest_hex(cert, EVP_sha1(), true); }
std::string fingerprint_sha256(X509* cert) { return digest_hex(cert, EVP_sha256(), false); }

}  // namespace qn::world
