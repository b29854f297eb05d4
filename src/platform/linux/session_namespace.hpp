#pragma once
// The prefix of every named object of the user's session on this machine.
#include <string>

namespace qn::platform {

// "qn.<uid>.<scope>": the scope is the simulated machine's folder (hashed), or "host".
std::string session_namespace();

}  // namespace qn::platform
