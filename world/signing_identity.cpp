#include "signing_identity.hpp"

#include <system_error>

#include "file_io.hpp"

namespace qn::world {
namespace fs = std::filesystem;
namespace {

constexpr std::uint64_t k_pem_cap = 1 << 20;

std::expected<SigningIdentity, std::string> load_identity(const fs::path& dir) {
  SigningIdentity identity;
  auto root_pem = read_file_capped(dir / "root.pem", k_pem_cap);
  auto root_key = read_file_capped(dir / "root.key", k_pem_cap);
  auto publisher_pem = read_file_capped(dir / "publisher.pem", k_pem_cap);
  auto publisher_key = read_file_capped(dir / "publisher.key", k_pem_cap);
  if (!root_pem || !root_key || !publisher_pem || !publisher_key) return std::unexpected("incomplete signing identity");
  auto root = read_certificate_pem(*root_pem);
  auto rkey = read_private_key_pem(*root_key);
  auto publisher = read_certificate_pem(*publisher_pem);
  auto pkey = read_private_key_pem(*publisher_key);
  if (!root || !rkey || !publisher || !pkey) return std::unexpected("unreadable signing identity");
  identity.root = std::move(*root);
  identity.root_key = std::move(*rkey);
  identity.publisher = std::move(*publisher);
  identity.key = std::move(*pkey);
  return identity;
}

bool matches(const SigningIdentity& identity, const SignerProfile& profile) {
  return windows_name(X509_get_subject_name(identity.root.get())) == profile.root_subject &&
         windows_name(X509_get_subject_name(identity.publisher.get())) == profile.publisher_subject;
}

}  // namespace

std::expected<SigningIdentity, std::string> create_signing_identity(const SignerProfile& profile) {
  SigningIdentity identity;
  // RSA, as code signing mostly is; its signatures also keep one length, which lets the
  // builder hit an exact package size.
  auto root_key = generate_key(KeyKind::rsa_2048);
  if (!root_key) return std::unexpected(root_key.error());
  identity.root_key = std::move(*root_key);
  CertProfile root_profile{.subject = profile.root_subject,
                           .is_ca = true,
                           .key_usage = "critical,keyCertSign,cRLSign",
                           .extended_key_usage = "",
                           .dns_names = {},
                           .valid_from_seconds = -86400,
                           .valid_days = 3650};
  auto root = issue_certificate(root_profile, identity.root_key.get(), nullptr, nullptr);
  if (!root) return std::unexpected(root.error());
  identity.root = std::move(*root);

  auto key = generate_key(KeyKind::rsa_2048);
  if (!key) return std::unexpected(key.error());
  identity.key = std::move(*key);
  CertProfile publisher_profile{.subject = profile.publisher_subject,
                                .is_ca = false,
                                .key_usage = "critical,digitalSignature",
                                .extended_key_usage = "codeSigning",
                                .dns_names = {},
                                .valid_from_seconds = -86400,
                                .valid_days = 3650};
  auto publisher = issue_certificate(publisher_profile, identity.key.get(), identity.root.get(), identity.root_key.get());
  if (!publisher) return std::unexpected(publisher.error());
  identity.publisher = std::move(*publisher);
  return identity;
}

std::expected<SigningIdentity, std::string> load_or_create_signing_identity(const fs::path& dir,
                                                                            const SignerProfile& profile) {
  if (auto kept = load_identity(dir); kept && matches(*kept, profile)) return kept;
  auto identity = create_signing_identity(profile);
  if (!identity) return identity;
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return std::unexpected("cannot create " + dir.string() + ": " + error.message());
  const std::pair<const char*, std::string> files[] = {
      {"root.pem", certificate_pem(identity->root.get())},
      {"root.key", private_key_pem(identity->root_key.get())},
      {"publisher.pem", certificate_pem(identity->publisher.get())},
      {"publisher.key", private_key_pem(identity->key.get())},
  };
  for (const auto& [name, text] : files) {
    if (auto written = write_file_atomically(dir / name, text); !written) return std::unexpected(written.error());
  }
  return identity;
}

}  // namespace qn::world
