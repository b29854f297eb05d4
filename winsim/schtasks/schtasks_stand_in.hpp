#pragma once
// The stand-in for schtasks.exe (System32\schtasks.exe on the simulated machine). It knows the
// three calls the product makes: /Create /TN NAME /XML FILE /F, /Query /TN NAME and
// /Delete /TN NAME /F, kept in the machine's task library.
#include <string>
#include <vector>

namespace winsim::schtasks {

// Journals the call, then answers as schtasks.exe does: "SUCCESS: ..." on standard output and
// exit code 0, or "ERROR: ..." on standard error and exit code 1. An armed fault of the call's
// kind (schtasks-create, schtasks-query, schtasks-delete) fails it with its text, on standard
// output instead when its second field is "stdout".
int run_stand_in(const std::string& program, const std::vector<std::string>& args);

}  // namespace winsim::schtasks
