#include "cms_signature.hpp"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/x509v3.h>

#include <climits>
#include <memory>

namespace qn::world {
namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct CmsFree {
  void operator()(CMS_ContentInfo* cms) const { CMS_ContentInfo_free(cms); }
};
struct StackFree {
  void operator()(STACK_OF(X509) * stack) const { sk_X509_free(stack); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFree>;

std::string bio_bytes(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

bool allows_code_signing(X509* cert) {
  return (X509_get_extension_flags(cert) & EXFLAG_XKUSAGE) && (X509_get_extended_key_usage(cert) & XKU_CODE_SIGN);
}

std::string chain_error(X509* signer, const std::vector<X509Ptr>& carried, const std::vector<X509*>& trusted_roots) {
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
  for (X509* root : trusted_roots) X509_STORE_add_cert(store.get(), root);
  std::unique_ptr<STACK_OF(X509), StackFree> chain(sk_X509_new_null());
  for (const auto& cert : carried) sk_X509_push(chain.get(), cert.get());
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  if (X509_STORE_CTX_init(ctx.get(), store.get(), signer, chain.get()) != 1) return "cannot set up the chain check";
  X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_ANY);
  if (X509_verify_cert(ctx.get()) == 1) return {};
  return X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()));
}

}  // namespace

SignatureCheck failed_signature(std::string status, std::string detail) {
  return {.status = std::move(status), .subject = {}, .issuer = {}, .thumbprint = {}, .detail = std::move(detail)};
}

std::expected<std::string, std::string> sign_content(std::string_view content, const SigningIdentity& signer) {
  if (content.size() > INT_MAX) return std::unexpected(std::string("the content is too large to sign"));
  BioPtr in(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
  CmsPtr cms(CMS_sign(signer.publisher.get(), signer.key.get(), nullptr, in.get(), CMS_BINARY | CMS_NOSMIMECAP));
  if (!cms) return std::unexpected("cannot sign: " + openssl_error_text());
  BioPtr out(BIO_new(BIO_s_mem()));
  if (i2d_CMS_bio(out.get(), cms.get()) != 1) return std::unexpected("cannot encode the signature: " + openssl_error_text());
  return bio_bytes(out.get());
}

std::expected<OpenedSignature, SignatureCheck> open_signature(std::string_view der) {
  if (der.size() > INT_MAX) return std::unexpected(failed_signature("UnknownError", "the signature is too large"));
  BioPtr der_bio(BIO_new_mem_buf(der.data(), static_cast<int>(der.size())));
  CmsPtr cms(d2i_CMS_bio(der_bio.get(), nullptr));
  if (!cms) return std::unexpected(failed_signature("UnknownError", "the signature is not CMS"));

  BioPtr content(BIO_new(BIO_s_mem()));
  const bool intact =
      CMS_verify(cms.get(), nullptr, nullptr, nullptr, content.get(), CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) == 1;
  if (!intact) {
    return std::unexpected(
        failed_signature("HashMismatch", "the signature does not match its signed content: " + openssl_error_text()));
  }

  STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
  if (!signers || sk_X509_num(signers) != 1) {
    sk_X509_free(signers);
    return std::unexpected(failed_signature("UnknownError", "the signature names no single signer"));
  }
  X509* signer = sk_X509_value(signers, 0);
  sk_X509_free(signers);
  X509_up_ref(signer);
  OpenedSignature opened{.content = bio_bytes(content.get()),
                         .signer = X509Ptr(signer),
                         .carried = {},
                         .names = {.status = {},
                                   .subject = windows_name(X509_get_subject_name(signer)),
                                   .issuer = windows_name(X509_get_issuer_name(signer)),
                                   .thumbprint = thumbprint_sha1(signer),
                                   .detail = {}}};
  STACK_OF(X509)* carried = CMS_get1_certs(cms.get());
  for (int i = 0; carried && i < sk_X509_num(carried); ++i) opened.carried.emplace_back(sk_X509_value(carried, i));
  sk_X509_free(carried);  // the certificates now belong to `opened`
  return opened;
}

SignatureCheck judge_signer(const OpenedSignature& opened, const std::vector<X509*>& trusted_roots) {
  SignatureCheck check = opened.names;
  if (!allows_code_signing(opened.signer.get())) {
    check.status = "UnknownError";
    check.detail = "the signer certificate is not for code signing";
    return check;
  }
  const std::string chain = chain_error(opened.signer.get(), opened.carried, trusted_roots);
  if (!chain.empty()) {
    check.status = "UnknownError";
    check.detail = "the signer certificate does not chain to a trusted root: " + chain;
    return check;
  }
  check.status = "Valid";
  return check;
}

}  // namespace qn::world
