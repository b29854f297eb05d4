#include "msix_signature.hpp"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/x509v3.h>

#include <memory>

#include "msix_digest.hpp"

namespace qn::world {
namespace {

constexpr std::string_view k_p7x_magic = "PKCX";
constexpr zip_uint64_t k_signature_cap = 1 << 20;

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct CmsFree {
  void operator()(CMS_ContentInfo* cms) const { CMS_ContentInfo_free(cms); }
};
struct ZipClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFree>;

std::string bio_bytes(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

SignatureCheck failed(std::string status, std::string detail) {
  return {.status = std::move(status), .subject = {}, .issuer = {}, .thumbprint = {}, .detail = std::move(detail)};
}

std::expected<std::string, std::string> read_signature_entry(zip_t* archive) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive, std::string(k_signature_entry).c_str(), 0, &stat) != 0) return std::unexpected("no signature entry");
  if (stat.size > k_signature_cap) return std::unexpected("the signature entry is too large");
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, stat.index, 0), zip_fclose);
  if (!file) return std::unexpected("cannot open the signature entry");
  std::string bytes(stat.size, '\0');
  zip_uint64_t done = 0;
  while (done < stat.size) {
    const zip_int64_t n = zip_fread(file.get(), bytes.data() + done, stat.size - done);
    if (n <= 0) return std::unexpected("cannot read the signature entry");
    done += static_cast<zip_uint64_t>(n);
  }
  return bytes;
}

bool allows_code_signing(X509* cert) {
  return (X509_get_extension_flags(cert) & EXFLAG_XKUSAGE) && (X509_get_extended_key_usage(cert) & XKU_CODE_SIGN);
}

std::string chain_error(X509* signer, STACK_OF(X509) * carried, const std::vector<X509*>& trusted_roots) {
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
  for (X509* root : trusted_roots) X509_STORE_add_cert(store.get(), root);
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  if (X509_STORE_CTX_init(ctx.get(), store.get(), signer, carried) != 1) return "cannot set up the chain check";
  X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_ANY);
  if (X509_verify_cert(ctx.get()) == 1) return {};
  return X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()));
}

}  // namespace

std::expected<std::string, std::string> sign_digest_document(const std::string& document,
                                                             const SigningIdentity& signer) {
  BioPtr in(BIO_new_mem_buf(document.data(), static_cast<int>(document.size())));
  CmsPtr cms(CMS_sign(signer.publisher.get(), signer.key.get(), nullptr, in.get(), CMS_BINARY | CMS_NOSMIMECAP));
  if (!cms) return std::unexpected("cannot sign the package: " + openssl_error_text());
  BioPtr out(BIO_new(BIO_s_mem()));
  if (i2d_CMS_bio(out.get(), cms.get()) != 1) return std::unexpected("cannot encode the signature: " + openssl_error_text());
  return std::string(k_p7x_magic) + bio_bytes(out.get());
}

SignatureCheck check_msix_signature(const std::filesystem::path& package, const std::vector<X509*>& trusted_roots) {
  int error = 0;
  std::unique_ptr<zip_t, ZipClose> archive(zip_open(package.c_str(), ZIP_RDONLY, &error));
  if (!archive) return failed("NotSupportedFileFormat", "not a zip archive");

  auto digests = archive_digests(archive.get());
  if (!digests) return failed("HashMismatch", digests.error());
  if (digests->signature_entries == 0) return failed("NotSigned", "no signature entry");
  if (digests->signature_entries > 1) return failed("HashMismatch", "more than one signature entry");

  auto p7x = read_signature_entry(archive.get());
  if (!p7x) return failed("UnknownError", p7x.error());
  if (p7x->compare(0, k_p7x_magic.size(), k_p7x_magic) != 0) return failed("UnknownError", "the signature lacks its magic");
  const std::string der = p7x->substr(k_p7x_magic.size());
  BioPtr der_bio(BIO_new_mem_buf(der.data(), static_cast<int>(der.size())));
  CmsPtr cms(d2i_CMS_bio(der_bio.get(), nullptr));
  if (!cms) return failed("UnknownError", "the signature is not CMS");

  BioPtr content(BIO_new(BIO_s_mem()));
  const bool intact =
      CMS_verify(cms.get(), nullptr, nullptr, nullptr, content.get(), CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) == 1;
  if (!intact) return failed("HashMismatch", "the signature does not match its signed content: " + openssl_error_text());

  STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
  if (!signers || sk_X509_num(signers) != 1) {
    sk_X509_free(signers);
    return failed("UnknownError", "the signature names no single signer");
  }
  X509* signer = sk_X509_value(signers, 0);
  sk_X509_free(signers);
  SignatureCheck check{.status = {},
                       .subject = windows_name(X509_get_subject_name(signer)),
                       .issuer = windows_name(X509_get_issuer_name(signer)),
                       .thumbprint = thumbprint_sha1(signer),
                       .detail = {}};

  auto signed_entries = parse_digest_document(bio_bytes(content.get()));
  if (!signed_entries) {
    check.status = "HashMismatch";
    check.detail = signed_entries.error();
    return check;
  }
  if (*signed_entries != digests->entries) {
    check.status = "HashMismatch";
    check.detail = "the archive's entries differ from the signed digests";
    return check;
  }
  if (!allows_code_signing(signer)) {
    check.status = "UnknownError";
    check.detail = "the signer certificate is not for code signing";
    return check;
  }
  STACK_OF(X509)* carried = CMS_get1_certs(cms.get());
  const std::string chain = chain_error(signer, carried, trusted_roots);
  sk_X509_pop_free(carried, X509_free);
  if (!chain.empty()) {
    check.status = "UnknownError";
    check.detail = "the signer certificate does not chain to a trusted root: " + chain;
    return check;
  }
  check.status = "Valid";
  return check;
}

}  // namespace qn::world
