#pragma once
// The desktop shell of a machine without a window system for us: a real event loop on the
// main thread that carries out posted window requests against windows it only records. Every
// call becomes one JSON line in the trace file named by QNSIM_SHELL_TRACE, and
// QNSIM_SHELL_CLOSE_AFTER_MS closes the window that many milliseconds after it is first shown,
// as a user would (a window never shown stays open).
#include <expected>
#include <memory>
#include <string>

#include "core/app_handle.hpp"
#include "core/product_config.hpp"

namespace qn::shell {

std::expected<std::unique_ptr<Shell>, std::string> create_trace_shell(App& app, const AppContext& context);

}  // namespace qn::shell
