#pragma once
// The test signing authority of the simulated machine: a signing root and the publisher
// certificate it issued, with the publisher's key. Packages are signed with the publisher key;
// the simulated machine trusts the root once it is registered (trusted_roots.hpp).
#include <expected>
#include <filesystem>
#include <string>

#include "served_app.hpp"
#include "x509_tools.hpp"

namespace qn::world {

struct SignerProfile {
  std::string root_subject = std::string(k_signing_root_subject);
  std::string publisher_subject = std::string(k_publisher_dn);
};

struct SigningIdentity {
  PkeyPtr root_key;
  X509Ptr root;
  PkeyPtr key;
  X509Ptr publisher;
};

std::expected<SigningIdentity, std::string> create_signing_identity(const SignerProfile& profile);

// The identity kept in `dir` (root.pem, root.key, publisher.pem, publisher.key); made and
// saved there when missing or when its subjects differ from the profile's.
std::expected<SigningIdentity, std::string> load_or_create_signing_identity(const std::filesystem::path& dir,
                                                                            const SignerProfile& profile);

}  // namespace qn::world
