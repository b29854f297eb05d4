#pragma once
// Threads with a chosen stack size.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace qn::platform {

// Runs the body on a new thread with the given stack size and waits for it. The error is a
// failure text when the thread cannot be created.
std::expected<void, std::string> run_joined_with_stack(std::size_t stack_bytes, std::function<void()> body);

}  // namespace qn::platform
