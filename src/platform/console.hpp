#pragma once
// The console rule of a headless or informational run.
#include <string_view>

namespace qn::platform {

// Called first thing in the process: makes sure the three standard descriptors exist
// (a closed one is filled from the null device) and that a vanished reader of our output
// cannot kill the process.
void prepare_standard_streams();

// Joins the parent's console where the platform has such a thing; the standard handles
// that were valid keep their targets.
void attach_parent_console();

// Writes the whole text to standard output / standard error in one write where the
// platform allows it; failures are ignored (there is nobody left to tell).
void write_stdout(std::string_view text);
void write_stderr(std::string_view text);

// Ends the process at once with the given code, after flushing the C and C++ streams.
[[noreturn]] void exit_process(int code);

}  // namespace qn::platform
