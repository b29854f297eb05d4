/*
 * Opens the window shell's shared library, checks the table it exports and calls the table's
 * create function. Candidate paths are tried in order and the first acceptable one wins; the
 * reasons for refusing others gather into one error text, used only if none is accepted.
 */
#include "shell/gtk_shell_loader.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "platform/process.hpp"
#include "shell/gtk_shell_module.hpp"

namespace qn::shell {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> module_candidates() {
  std::vector<fs::path> candidates;
  // When the executable's path is unknown this candidate is left out.
  if (auto exe = platform::own_executable_path()) candidates.push_back(exe->parent_path() / k_gtk_shell_module_file);
#ifdef QN_GTK_SHELL_MODULE_BUILT
  // A copy of the executable elsewhere (a per-user copy, a test's folder) still finds the
  // module its build made.
  candidates.emplace_back(QN_GTK_SHELL_MODULE_BUILT);
#endif
  return candidates;
}

// Never closed: GTK cannot be unloaded, and the shell lives until the process ends.
std::expected<const GtkShellModule*, std::string> open_module() {
  std::string failures;
  for (const auto& path : module_candidates()) {
    std::error_code error;
    // A missing file adds no reason; if no candidate exists, the error ends in ": not found".
    if (!fs::exists(path, error)) continue;
    // RTLD_NOW resolves function symbols here, so a missing one becomes an error text now instead
    // of ending the process at its first call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      failures += fmt::format("; {}: {}", path.string(), why != nullptr ? why : "cannot load");
      continue;
    }
    const auto* table = static_cast<const GtkShellModule*>(::dlsym(handle, k_gtk_shell_module_symbol));
    // The version is compared before create is ever called, as another build may give that pointer
    // a different type.
    if (table == nullptr || table->version != k_gtk_shell_module_version || table->create == nullptr) {
      failures += fmt::format("; {}: a window shell of another build", path.string());
      continue;
    }
    return table;
  }
  return std::unexpected(fmt::format("cannot load the window shell {}{}", k_gtk_shell_module_file,
                                     failures.empty() ? std::string(": not found") : failures));
}

}  // namespace

std::expected<std::unique_ptr<Shell>, std::string> load_gtk_shell(App& app, const AppContext& context) {
  auto module = open_module();
  if (!module) return std::unexpected(module.error());
  return (*module)->create(app, context);
}

}  // namespace qn::shell
