#pragma once
// The program's main function and the points where the upper layers attach to start-up.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app_handle.hpp"
#include "core/product_config.hpp"
#include "platform/named_objects.hpp"
#include "startup/command_line.hpp"

namespace qn::startup {

// The layers above the core, handed to start-up by the program entry, so that the core
// never includes them.
struct StartupWiring {
  std::function<AppContext()> build_app_context;
  std::function<std::expected<std::unique_ptr<Shell>, std::string>(App&, const AppContext&)> create_shell;
  std::function<void(App&)> manage_download_state;
  CommandHandler dispatch_invoke;
  std::function<void(App&, std::vector<std::string> args, std::string cwd)> on_second_instance;
  std::function<int(App&, const CliCommand&, const std::vector<std::string>&)> run_cli;
  std::function<void(App&)> run_auto_update;
};

// The application identifier, and the named mutex that the headless runs share with the
// wizard's single-instance guard.
inline constexpr std::string_view k_instance_mutex_suffix = "-sim";
std::string instance_mutex_name();

// Registers the managed states every run has: the download state, the log and the context
// made from the start-up options.
void manage_app_states(App& app, const StartupOptions& options, const StartupWiring& wiring);

// Reads the command line and runs the process. Returns (with 0) only after printing the
// version or the help text; every other path ends the process with its exit code.
int start_installer(int argc, char** argv, const StartupWiring& wiring);

// State the setup hook owns.
struct SetupState {
  std::optional<std::string> resume;
  std::optional<CliCommand> cli;
  bool auto_update = false;
};

// The setup hook, run while the application is built; starts the one background thread.
// The error is a failure text when that thread cannot be started.
std::expected<void, std::string> setup_app(const SetupState& state, App& app, const StartupWiring& wiring);

// Body of the fallback thread: after 0.9 s, shows the window unless something already did.
void show_window_after_delay(App& app);

// "[app] start, resume=... auto=... cli=... lang=..."
std::string start_log_line(const std::optional<std::string>& resume, bool auto_update,
                           const std::optional<CliCommand>& cli, std::string_view lang);

}  // namespace qn::startup
