#include "startup/command_line.hpp"

#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace qn::startup {
namespace {

struct Seen {
  bool silent = false;
  bool json = false;
  bool check = false;
  bool force_close = false;
  bool download = false;
  bool option = false;
};

bool is_option_key(std::string_view arg) {
  const std::string_view key = arg.substr(0, arg.find('='));
  return key == "--arch" || key == "--scope" || key == "--install" || key == "--log-file";
}

PrescanResult choose_by_precedence(const Seen& seen) {
  if (seen.check) return CliCommand{Check{seen.json}};
  if (seen.download) return CliCommand{DownloadOnly{}};
  if (seen.silent) return CliCommand{SilentInstall{seen.force_close}};
  if (seen.json || seen.force_close || seen.option) return CliCommand{MissingCommand{}};
  return GraphicalStart{};
}

std::string_view bool_text(bool value) { return value ? "true" : "false"; }

}  // namespace

PrescanResult prescan_args(const std::vector<std::string>& args) {
  Seen seen;
  for (const std::string& arg : args) {
    if (arg == "-V" || arg == "--version") return PrintVersion{};
    if (arg == "-h" || arg == "--help") return PrintHelp{};
    if (arg == "--diagnose") return CliCommand{Diagnose{}};
    if (arg == "-s" || arg == "--silent") {
      seen.silent = true;
    } else if (arg == "--json") {
      seen.json = true;
    } else if (arg == "--check") {
      seen.check = true;
    } else if (arg == "--force-close") {
      seen.force_close = true;
    } else if (arg == "--download-only" || arg == "--export-offline") {
      seen.download = true;
    } else if (is_option_key(arg)) {
      seen.option = true;
    }
  }
  return choose_by_precedence(seen);
}

std::string cli_command_text(const CliCommand& command) {
  struct Namer {
    std::string operator()(const MissingCommand&) const { return "MissingCommand"; }
    std::string operator()(const Check& c) const { return fmt::format("Check {{ json: {} }}", bool_text(c.json)); }
    std::string operator()(const DownloadOnly&) const { return "DownloadOnly"; }
    std::string operator()(const Diagnose&) const { return "Diagnose"; }
    std::string operator()(const SilentInstall& s) const {
      return fmt::format("SilentInstall {{ force_close: {} }}", bool_text(s.force_close));
    }
  };
  return std::visit(Namer{}, command);
}

std::string optional_cli_command_text(const std::optional<CliCommand>& command) {
  return command ? fmt::format("Some({})", cli_command_text(*command)) : std::string("None");
}

StartupOptions collect_startup_options(const std::vector<std::string>& args) {
  StartupOptions options;
  const auto take_non_empty = [](std::optional<std::string>& slot, std::string_view value) {
    if (!value.empty()) slot = std::string(value);
  };
  for (const std::string& arg : args) {
    const std::string_view text = arg;
    if (text == "--auto-update") {
      options.auto_update = true;
    } else if (text.starts_with("--resume=")) {
      options.resume = std::string(text.substr(9));
    } else if (text.starts_with("--pkg-dir=")) {
      take_non_empty(options.pkg_dir, text.substr(10));
    } else if (text.starts_with("--data-dir=")) {
      take_non_empty(options.data_dir, text.substr(11));
    } else if (text.starts_with("--local-msix=")) {
      take_non_empty(options.local_msix, text.substr(13));
    }
  }
  return options;
}

}  // namespace qn::startup
