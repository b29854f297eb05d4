#pragma once
// The fixed series of tests every package passes before it is installed, provisioned or
// exported: a supported Windows build, a plausible size, its SHA-256 companion, the served
// app's identity and publisher in the manifest, the processor, and a valid Authenticode
// signature by that publisher under a certificate Microsoft issued.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/cmd_error.hpp"

namespace qn::install {

inline constexpr std::string_view k_expected_publisher_id = "7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8";
inline constexpr std::string_view k_expected_publisher_part = "CN=7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8";
inline constexpr std::string_view k_expected_issuer_part = "O=Microsoft Corporation";
// Anything smaller is a broken download (10 MiB).
inline constexpr std::uint64_t k_smallest_package = 10'485'760;

struct VerifiedPackage {
  std::string signature;  // the Authenticode status, always "Valid" here
  std::string publisher;  // k_expected_publisher_id
  std::string issuer;     // the common name of the signing certificate's issuer
  std::string identity;   // the manifest's package name
  std::string version;    // the manifest's four-part version
  std::uint64_t size = 0;

  bool operator==(const VerifiedPackage&) const = default;
};

// `expected_arch` is a name from parse_arch or detect_cpu_arch (see arch_matches_manifest).
// The first failed test is the result. Reads the package, its companion and its manifest and
// runs one PowerShell script; writes and logs nothing.
Result<VerifiedPackage> verify_package_file(const std::filesystem::path& package, std::string_view expected_arch);

// The record as a JSON value, members in sorted order (identity, issuer, publisher, signature,
// size, version), as the headless runner and the offline export embed it.
nlohmann::json serialize_package_identity(const VerifiedPackage& package);

// The record in declaration order, as the verify_package command replies with it.
nlohmann::ordered_json verified_package_reply(const VerifiedPackage& package);

}  // namespace qn::install
