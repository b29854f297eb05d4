#include "startup/start_installer.hpp"

#include <chrono>
#include <thread>
#include <variant>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/bilingual.hpp"
#include "core/log_writer.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "core/text_util.hpp"
#include "core/ui_language.hpp"
#include "core/window_flags.hpp"
#include "platform/console.hpp"
#include "platform/env.hpp"
#include "platform/threads.hpp"
#include "startup/help_text.hpp"

namespace qn::startup {
namespace {

constexpr std::size_t k_context_stack_bytes = 8 * 1024 * 1024;
constexpr auto k_show_fallback_delay = std::chrono::milliseconds(900);
constexpr Text k_window_title{"Quillon 安装助手", "Quillon Desktop Installer"};

[[noreturn]] void fail_start(std::string_view why) {
  platform::write_stderr(fmt::format("Quillon 安装助手启动失败: {}\n", why));
  platform::exit_process(1);
}

std::vector<std::string> collect_args(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

int print_and_finish(const std::string& text) {
  platform::attach_parent_console();
  platform::write_stdout(text);
  return 0;
}

void apply_process_flags(const StartupOptions& options, bool headless) {
  if (options.auto_update) {
    set_auto_run_active(true);
  } else if (headless) {
    // Nothing in a headless run may ever try to show a window.
    mark_main_window_shown();
  }
}

// Registers the three managed states in their order.
AppContext build_context_on_big_stack(const StartupWiring& wiring) {
  AppContext context;
  std::string failure;
  auto joined = platform::run_joined_with_stack(k_context_stack_bytes, [&] {
    try {
      context = wiring.build_app_context();
    } catch (const std::exception& error) {
      failure = error.what();
    } catch (...) {
      failure = "unknown failure";
    }
  });
  if (!joined) {
    // The start's own fixed words: nothing of the failure's detail reaches a headless caller.
    platform::write_stderr("unable to create thread with 8MiB stack\n");
    platform::exit_process(1);
  }
  if (!failure.empty()) fail_start(fmt::format("cannot build the application context: {}", failure));
  return context;
}

// A graphical start keeps a single instance; a second start hands over and leaves. The guard
// is returned so that it lives as long as the process.
std::unique_ptr<platform::SingleInstanceGuard> guard_single_instance(App& app, const StartupWiring& wiring,
                                                                     const std::vector<std::string>& args) {
  const platform::SecondStart self{args, platform::current_directory()};
  auto on_second_start = [&app, &wiring](platform::SecondStart start) {
    if (wiring.on_second_instance) wiring.on_second_instance(app, std::move(start.args), std::move(start.cwd));
  };
  auto acquired = platform::acquire_single_instance(k_app_identifier, instance_mutex_name(), self, on_second_start);
  if (!acquired) fail_start(fmt::format("single-instance guard: {}", acquired.error()));
  switch (acquired->role) {
    case platform::InstanceRole::primary:
      return std::move(acquired->guard);
    case platform::InstanceRole::handed_over:
      platform::exit_process(0);
    case platform::InstanceRole::nobody_listening:
      // A headless run holds the name; there is nobody to hand over to, and a wizard beside
      // it would fight it for the package cache.
      write_log_line(app, "[app] another run of the assistant is active; this start ends without a window");
      platform::exit_process(0);
  }
  return nullptr;
}

}  // namespace

void manage_app_states(App& app, const StartupOptions& options, const StartupWiring& wiring) {
  if (wiring.manage_download_state) wiring.manage_download_state(app);
  app.manage(std::make_shared<LogState>());
  app.manage(AppCtx::from_options(options));
}

std::string instance_mutex_name() { return fmt::format("{}{}", k_app_identifier, k_instance_mutex_suffix); }

std::string start_log_line(const std::optional<std::string>& resume, bool auto_update,
                           const std::optional<CliCommand>& cli, std::string_view lang) {
  const std::string resume_text = resume ? fmt::format("Some({})", debug_quote(*resume)) : std::string("None");
  return fmt::format("[app] start, resume={} auto={} cli={} lang={}", resume_text, auto_update ? "true" : "false",
                     optional_cli_command_text(cli), lang);
}

void show_window_after_delay(App& app) {
  std::this_thread::sleep_for(k_show_fallback_delay);
  if (!main_window_shown()) show_main_window(app);
}

std::expected<void, std::string> setup_app(const SetupState& state, App& app, const StartupWiring& wiring) {
  if (state.cli) return {};
  store_ui_language(resolve_language(read_language_setting(load_settings(app))));
  if (Shell* shell = app.shell(); shell != nullptr && shell->has_window(k_main_window)) {
    shell->set_window_icon(k_main_window);
    shell->set_window_title(k_main_window, pick(k_window_title));
  }
  write_log_line(app, start_log_line(state.resume, state.auto_update, std::nullopt, ui_language_code()));
  const bool auto_update = state.auto_update;
  try {
    std::thread([&app, &wiring, auto_update] {
      try {
        if (auto_update) {
          if (wiring.run_auto_update) wiring.run_auto_update(app);
        } else {
          show_window_after_delay(app);
        }
      } catch (...) {
        write_log_line(app, "[app] background start-up thread failed unexpectedly");
      }
    }).detach();
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
  return {};
}

int start_installer(int argc, char** argv, const StartupWiring& wiring) {
  platform::prepare_standard_streams();
  const std::vector<std::string> args = collect_args(argc, argv);

  const PrescanResult scan = prescan_args(args);
  if (std::holds_alternative<PrintVersion>(scan)) return print_and_finish(version_text());
  if (std::holds_alternative<PrintHelp>(scan)) return print_and_finish(help_text());
  const std::optional<CliCommand> cli =
      std::holds_alternative<CliCommand>(scan) ? std::optional(std::get<CliCommand>(scan)) : std::nullopt;
  const bool headless = cli.has_value();

  const StartupOptions options = collect_startup_options(args);
  apply_process_flags(options, headless);

  // The application and its states live until the process ends: threads that outlive main
  // still reach them. The states are registered before the guard so that a start that ends
  // at the guard can still log why; nothing in them touches the disk.
  App& app = *new App();
  app.set_args(args);
  manage_app_states(app, options, wiring);

  // Held until the process ends (this function never returns on this path).
  std::unique_ptr<platform::SingleInstanceGuard> guard;
  if (!headless && !options.resume) guard = guard_single_instance(app, wiring, args);

  AppContext context = build_context_on_big_stack(wiring);
  if (headless) context.windows.clear();

  app.set_command_handler(wiring.dispatch_invoke);
  auto shell = wiring.create_shell(app, context);
  if (!shell) fail_start(shell.error());
  app.attach_shell(std::move(*shell));

  const SetupState setup{options.resume, cli, options.auto_update};
  if (auto ready = setup_app(setup, app, wiring); !ready) {
    fail_start(fmt::format("cannot start the setup thread: {}", ready.error()));
  }

  if (headless) {
    store_ui_language(resolve_language(load_language_setting(app)));
    write_log_line(app, start_log_line(std::nullopt, options.auto_update, cli, ui_language_code()));
    const int code = wiring.run_cli(app, *cli, args);
    platform::exit_process(code);
  }
  platform::exit_process(app.shell()->run_event_loop());
}

}  // namespace qn::startup
