#pragma once
// The signature of an executable on the simulated machine, as Authenticode stands in for it:
// the program's bytes, then a DER CMS SignedData (content embedded) by the publisher over the
// document {"format": "qn-exe-digest/1", "sha256": HEX, "size": N} of those bytes, then a
// 16-byte trailer: the magic "QNEXESIG" and the CMS length as 8 bytes little-endian. Anything
// appended after signing breaks the signature, as it does on Windows.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cms_signature.hpp"
#include "signing_identity.hpp"

namespace qn::world {

inline constexpr std::string_view k_exe_signature_magic = "QNEXESIG";

// Whether the file begins like an executable of this machine (ELF) or of Windows (MZ).
bool looks_like_executable(const std::filesystem::path& file);

// Appends the signature of the file's current bytes.
std::expected<void, std::string> sign_executable(const std::filesystem::path& file, const SigningIdentity& signer);

// NotSupportedFileFormat for a file that is no executable, NotSigned without the trailer,
// UnknownError for a trailer that does not fit the file, HashMismatch when the bytes differ from
// the signed document, else the signer's verdict (judge_signer).
SignatureCheck check_executable_signature(const std::filesystem::path& file, const std::vector<X509*>& trusted_roots);

}  // namespace qn::world
