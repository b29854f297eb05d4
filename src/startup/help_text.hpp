#pragma once
// The version line and the help text printed by -V/--version and -h/--help.
#include <string>

namespace qn::startup {

std::string version_text();
std::string help_text();

}  // namespace qn::startup
