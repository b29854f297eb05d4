/*
 * Decides whether a headless command line is acceptable and reads values out of it. check_cli_args
 * goes from the single argument to the whole: a command must be given, each argument must be one
 * it accepts, no value option may repeat, and then the combinations are tested. The later steps
 * count on the earlier ones, and the first failure ends the check.
 */
#include "cmds/headless/args.hpp"

#include <algorithm>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/try.hpp"

namespace qn::cmds {
namespace {

constexpr std::string_view k_any_run_flags[] = {"-s", "--silent", "--json", "--no-update-check"};
// Accepted here for every command; check_cli_args later narrows --arch, --scope and --local-msix
// to the commands that use them.
constexpr std::string_view k_value_keys[] = {"--arch", "--scope", "--pkg-dir", "--data-dir", "--log-file", "--local-msix"};
// The order in which duplicates are looked for.
constexpr std::string_view k_single_keys[] = {"--scope", "--arch", "--local-msix", "--pkg-dir", "--data-dir", "--log-file"};

// These texts are English in both languages.
CmdError bad_args(std::string_view hint) { return new_cmd_error("BAD_ARGS", "Invalid arguments", hint); }

// Names what differs between commands: --download-only and --export-offline belong to one command,
// so either or both pass.
std::vector<std::string_view> run_flags(const startup::CliCommand& command) {
  struct Flags {
    std::vector<std::string_view> operator()(const startup::MissingCommand&) const { return {}; }
    std::vector<std::string_view> operator()(const startup::Check&) const { return {"--check"}; }
    std::vector<std::string_view> operator()(const startup::DownloadOnly&) const { return {"--download-only", "--export-offline"}; }
    std::vector<std::string_view> operator()(const startup::Diagnose&) const { return {"--diagnose"}; }
    std::vector<std::string_view> operator()(const startup::SilentInstall&) const { return {"--install", "--force-close"}; }
  };
  return std::visit(Flags{}, command);
}

template <std::size_t N>
bool is_one_of(std::string_view text, const std::string_view (&set)[N]) {
  return std::ranges::find(set, text) != std::end(set);
}

// A flag must match whole, while a value option needs a known key and something after the first
// equals sign. "--arch=x64" splits at 6 and passes; "--arch=" has nothing at 7 and "--arch" has no
// sign, so both fail.
bool is_accepted(const startup::CliCommand& command, std::string_view arg) {
  const auto flags = run_flags(command);
  if (is_one_of(arg, k_any_run_flags) || std::ranges::find(flags, arg) != flags.end()) return true;
  const auto equals = arg.find('=');
  return equals != std::string_view::npos && equals + 1 < arg.size() && is_one_of(arg.substr(0, equals), k_value_keys);
}

// Compares keys alone, so --scope=user with --scope=machine counts 2. Bare flags have no equals
// sign and may repeat.
bool has_duplicate_key(const std::vector<std::string>& args, std::string_view key) {
  const auto count = std::ranges::count_if(args, [&](std::string_view arg) {
    const auto equals = arg.find('=');
    return equals != std::string_view::npos && arg.substr(0, equals) == key;
  });
  return count > 1;
}

// The result points into the caller's strings, so it is valid only while args is left unchanged.
std::optional<std::string_view> first_value(const std::vector<std::string>& args, std::string_view prefix) {
  for (std::string_view arg : args) {
    if (arg.starts_with(prefix)) return arg.substr(prefix.size());
  }
  return std::nullopt;
}

Result<install::InstallScope> read_scope(const std::vector<std::string>& args) {
  const auto value = first_value(args, "--scope=");
  // Only a missing option yields default_scope; "--scope=default" is an error. check_cli_args
  // relies on this to tell whether the option was given.
  if (!value) return install::InstallScope::default_scope;
  if (*value == "user") return install::InstallScope::user;
  if (*value == "machine") return install::InstallScope::machine;
  return std::unexpected(bad_args("--scope=user|machine"));
}

}  // namespace

bool has_arg(const std::vector<std::string>& args, std::string_view text) {
  return std::ranges::any_of(args, [&](const std::string& arg) { return arg == text; });
}

std::optional<std::string> find_arch_arg(const std::vector<std::string>& args) {
  auto value = first_value(args, "--arch=");
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

Result<install::InstallScope> check_cli_args(const startup::CliCommand& command, const std::vector<std::string>& args) {
  if (std::holds_alternative<startup::MissingCommand>(command)) {
    return std::unexpected(bad_args("Specify a command. Use --install with --silent"));
  }
  // Runs before the value lookups, so an option with an empty value never reaches them.
  for (std::string_view arg : args) {
    if (!is_accepted(command, arg)) return std::unexpected(bad_args("See --help for accepted options"));
  }
  for (std::string_view key : k_single_keys) {
    if (has_duplicate_key(args, key)) return std::unexpected(bad_args("Duplicate option"));
  }
  auto scope = QN_TRY(read_scope(args));
  const bool download = std::holds_alternative<startup::DownloadOnly>(command);
  const bool silent = std::holds_alternative<startup::SilentInstall>(command);
  if (!download && first_value(args, "--arch=")) {
    return std::unexpected(bad_args("--arch requires --download-only or --export-offline"));
  }
  if (!silent && scope != install::InstallScope::default_scope) return std::unexpected(bad_args("--scope requires --silent"));
  if (!silent && first_value(args, "--local-msix=")) return std::unexpected(bad_args("--local-msix requires --silent"));
  return scope;
}

std::string_view install_scope_text(install::InstallScope scope) {
  switch (scope) {
    case install::InstallScope::user:
      return "user";
    case install::InstallScope::machine:
      return "machine";
    case install::InstallScope::default_scope:
      break;
  }
  return "default";
}

}  // namespace qn::cmds
