#include "resolve_path_script.hpp"

#include <fmt/format.h>

#include "ps_literals.hpp"

namespace winsim::powershell {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_name = "resolve-literal-path";
constexpr std::string_view k_prefix = "Write-Output (Resolve-Path -LiteralPath ";
constexpr std::string_view k_suffix = ").Path";

std::string_view trim_blanks(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

ScriptReply resolve_literal_path(const ScriptCall& call) {
  const std::string_view script = trim_blanks(call.script);
  if (!script.starts_with(k_prefix)) return script_misfit(k_name, "does not begin with its command");
  auto literal = read_ps_literal(script, k_prefix.size());
  if (!literal) return script_misfit(k_name, "its path is not a literal the product writes: " + literal.error());
  if (script.substr(literal->end) != k_suffix) return script_misfit(k_name, "does not end after the path");

  if (literal->value.empty()) {
    return ps_error(
        "Resolve-Path : Cannot bind argument to parameter 'LiteralPath' because it is an empty string.");
  }
  std::error_code error;
  const fs::path path = fs::absolute(fs::path(literal->value), error).lexically_normal();
  if (error || !fs::exists(fs::symlink_status(path, error))) {
    return ps_error(fmt::format("Resolve-Path : Cannot find path '{}' because it does not exist.", literal->value));
  }
  return ScriptReply{0, ps_line(path.string()), ""};
}

}  // namespace winsim::powershell
