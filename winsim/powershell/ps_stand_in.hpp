#pragma once
// The stand-in for Windows PowerShell 5.1 (powershell.exe on the simulated machine).
#include <string>
#include <vector>

namespace winsim::powershell {

// Journals the call, checks that it is made the way the product makes every call, runs the
// script's handler and returns the exit code. An unexpected call fails loudly: exit code 1
// and a message on standard error that begins with "winsim powershell.exe:".
int run_stand_in(const std::string& program, const std::vector<std::string>& args);

}  // namespace winsim::powershell
