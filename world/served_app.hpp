#pragma once
// The served app as its vendor and the Store publish it: the identity the world's packages,
// catalogue and content answers carry unless a scenario says otherwise.
#include <string_view>

namespace qn::world {

inline constexpr std::string_view k_store_product_id = "9QHV4MBT7RXN";
inline constexpr std::string_view k_package_name = "Ostrel.Pavik";
inline constexpr std::string_view k_publisher_id = "7h3mwtk5r9fe1";
inline constexpr std::string_view k_package_family = "Ostrel.Pavik_7h3mwtk5r9fe1";
inline constexpr std::string_view k_publisher_dn = "CN=7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8";

// The Store re-signs the packages it delivers; the product accepts only that issuer, so the
// simulated signing root carries the same organisation.
inline constexpr std::string_view k_signing_root_subject =
    "CN=Simulated Store Signing Root, O=Microsoft Corporation, L=Redmond, S=Washington, C=US";

// Paths on the vendor CDN.
inline constexpr std::string_view k_cdn_x64_path = "/pavik-app-prod/Quillon-x64.msix";
inline constexpr std::string_view k_cdn_arm64_path = "/pavik-app-prod/Quillon-arm64.msix";
inline constexpr std::string_view k_cdn_license_path = "/pavik-app-prod/Quillon-License.xml";

}  // namespace qn::world
