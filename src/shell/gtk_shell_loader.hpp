#pragma once
// Loads the window shell's module (see gtk_shell_module.hpp) and creates the shell with it.
#include <expected>
#include <memory>
#include <string>

#include "core/app_handle.hpp"
#include "core/product_config.hpp"

namespace qn::shell {

// The module beside the running executable, else the one this build made. Fails with the
// loader's own words when neither loads or the module is of another build.
std::expected<std::unique_ptr<Shell>, std::string> load_gtk_shell(App& app, const AppContext& context);

}  // namespace qn::shell
