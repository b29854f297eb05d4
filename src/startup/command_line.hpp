#pragma once
// The kind of run a command line asks for, and the start-up options it carries.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/startup_options.hpp"

namespace qn::startup {

struct MissingCommand {
  bool operator==(const MissingCommand&) const = default;
};
struct Check {
  bool json = false;
  bool operator==(const Check&) const = default;
};
struct DownloadOnly {
  bool operator==(const DownloadOnly&) const = default;
};
struct Diagnose {
  bool operator==(const Diagnose&) const = default;
};
struct SilentInstall {
  bool force_close = false;
  bool operator==(const SilentInstall&) const = default;
};

using CliCommand = std::variant<MissingCommand, Check, DownloadOnly, Diagnose, SilentInstall>;

// What the first pass over the arguments decided.
struct PrintVersion {
  bool operator==(const PrintVersion&) const = default;
};
struct PrintHelp {
  bool operator==(const PrintHelp&) const = default;
};
struct GraphicalStart {
  bool operator==(const GraphicalStart&) const = default;
};
using PrescanResult = std::variant<PrintVersion, PrintHelp, GraphicalStart, CliCommand>;

PrescanResult prescan_args(const std::vector<std::string>& args);

// "Check { json: true }", "DownloadOnly", ...
std::string cli_command_text(const CliCommand& command);
// "None" or "Some(...)".
std::string optional_cli_command_text(const std::optional<CliCommand>& command);

// The second pass, made in every kind of run; the last occurrence wins, and an empty value
// is ignored except for --resume=.
StartupOptions collect_startup_options(const std::vector<std::string>& args);

}  // namespace qn::startup
