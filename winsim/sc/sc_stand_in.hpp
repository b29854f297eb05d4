#pragma once
// The stand-in for sc.exe, the service control tool (System32\sc.exe on the simulated
// machine). It knows `sc config NAME start= TYPE`, the one call the product makes.
#include <string>
#include <vector>

namespace winsim::sc {

// Journals the call, then answers as sc.exe does: its report on standard output and
// Windows' error code as exit code (its low byte here, never 0 for a failure). A call it does not know fails with exit code 1 and a
// standard-error text that begins "winsim sc.exe:".
int run_stand_in(const std::string& program, const std::vector<std::string>& args);

}  // namespace winsim::sc
