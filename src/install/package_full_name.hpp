#pragma once
// Package full names: name_version_architecture_resource_publisherid, for example
// Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1 (the served app has no resource id).
#include <optional>
#include <string>
#include <string_view>

namespace qn::install {

// The version of a full name of the served app's package; nothing for any other text.
std::optional<std::string> parse_package_full_name(std::string_view text);

}  // namespace qn::install
