#pragma once
// The desktop shell on this machine: one GTK 3 window holding a WebKitGTK web view that
// serves the embedded documents under the app's own origin and carries the command bridge.
#include <expected>
#include <memory>
#include <string>

#include "core/app_handle.hpp"
#include "core/product_config.hpp"

namespace qn::shell {

// Initialises GTK (a graphical start only: headless runs never come here) and builds the
// window hidden, its web view loading the first document. Fails when there is no display.
std::expected<std::unique_ptr<Shell>, std::string> create_gtk_shell(App& app, const AppContext& context);

}  // namespace qn::shell
