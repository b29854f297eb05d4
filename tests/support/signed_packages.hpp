#pragma once
// Real MSIX packages for tests, built by the world's package builder and signed with test
// signing identities; the simulated machine trusts the roots a test registers.
#include <cstdint>
#include <filesystem>
#include <string>

#include "msix_builder.hpp"
#include "signing_identity.hpp"

namespace qn::test {

// The smallest package verification accepts.
inline constexpr std::uint64_t k_package_bytes = 10'485'760;

// The served app's publisher under the default Store signing root. Made once per process:
// RSA keys take a moment.
const world::SigningIdentity& store_signer();
// Any other profile, made once per process for each profile.
const world::SigningIdentity& signer_with(const world::SignerProfile& profile);

// Registers the signer's root in the machine's trusted_roots.json.
void trust_signer(const std::filesystem::path& machine, const world::SigningIdentity& signer);

// A package of the served app at 10 MiB, version and architecture as given.
world::MsixRecipe package_recipe(std::string version = "1.2.3.4", std::string arch = "x64");

// Builds the package (signed when a signer is given) and returns its path; fails the test on
// failure.
std::filesystem::path build_package(const std::filesystem::path& path, const world::MsixRecipe& recipe,
                                    const world::SigningIdentity* signer);

// Changes the bytes of one archive entry after signing, keeping its size: the signature no
// longer matches the content.
void tamper_entry(const std::filesystem::path& package, const std::string& entry);

}  // namespace qn::test
