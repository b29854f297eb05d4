#pragma once
// Running commands against the real dispatcher, one at a time or from a JSON-lines script.
#include <istream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "invoke/invoke_shell.hpp"

namespace qn::invoke {

// Invokes the command and prints its reply (or the shell's not-found rejection); true when it
// resolved. A reply that does not come within the timeout is printed as a timeout.
bool invoke_and_print(App& app, const std::string& command, nlohmann::json args, std::chrono::milliseconds timeout);

// Each line one object: {"invoke": NAME, "args": {...}, "timeout_ms": N} waits for the reply;
// {"wait_event": NAME or [NAMES], "timeout_ms": N} waits for the next such event;
// {"sleep_ms": N} pauses. The result is the exit code: 0 when every line ran, 2 for a bad
// line or a timeout.
int run_script(App& app, InvokeShell& shell, std::istream& lines);

}  // namespace qn::invoke
