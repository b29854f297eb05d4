#pragma once
// The signing roots the simulated machine trusts: `trusted_roots.json` in the machine folder,
// an object keyed by the root's SHA-256 fingerprint (lower-case hexadecimal of the DER form),
// each member {"subject": Windows-form name, "thumbprint": SHA-1 upper-case, "pem": PEM text}.
// Written under the machine's lock like every state file.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "x509_tools.hpp"

namespace qn::world {

inline constexpr const char* k_trusted_roots_file = "trusted_roots.json";

std::expected<void, std::string> register_trusted_root(const std::filesystem::path& machine, X509* root);
std::expected<void, std::string> unregister_trusted_root(const std::filesystem::path& machine, X509* root);
std::expected<std::vector<X509Ptr>, std::string> load_trusted_roots(const std::filesystem::path& machine);

}  // namespace qn::world
