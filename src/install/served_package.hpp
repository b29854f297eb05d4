#pragma once
// The identity of the served app's package, as Windows knows it.
#include <string_view>

namespace qn::install {

inline constexpr std::string_view k_package_name = "Ostrel.Pavik";
inline constexpr std::string_view k_package_family_name = "Ostrel.Pavik_7h3mwtk5r9fe1";
// The text after the underscore of the family name.
inline constexpr std::string_view k_package_publisher_id = "7h3mwtk5r9fe1";
// What every image path of the app's processes holds, lower case.
inline constexpr std::string_view k_image_path_fragment = "\\windowsapps\\ostrel.pavik_";
// Under HKEY_CURRENT_USER: one subkey per package full name registered for the user.
inline constexpr std::string_view k_appmodel_repository_key =
    "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppModel\\Repository\\Packages";

}  // namespace qn::install
