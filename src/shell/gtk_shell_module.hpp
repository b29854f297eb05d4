#pragma once
// The window shell lives in a module of its own beside the executable, so that only a
// graphical start loads GTK and WebKitGTK; a headless run never maps them. The module exports
// one table under a C name, found with dlsym; everything else it uses comes from the
// executable, which exports its symbols for it.
#include <expected>
#include <memory>
#include <string>

#include "core/app_handle.hpp"
#include "core/product_config.hpp"

namespace qn::shell {

using CreateShellFunction = std::expected<std::unique_ptr<Shell>, std::string>(App&, const AppContext&);

// Raised whenever the table or the function's type changes: a module of another build is
// refused rather than called.
inline constexpr int k_gtk_shell_module_version = 1;

struct GtkShellModule {
  int version;
  CreateShellFunction* create;
};

inline constexpr const char* k_gtk_shell_module_symbol = "qn_gtk_shell_module";
inline constexpr const char* k_gtk_shell_module_file = "quillon-installer-gtk.so";

}  // namespace qn::shell
