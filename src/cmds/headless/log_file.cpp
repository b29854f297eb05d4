/*
 * Decides whether a caller-chosen log name may be used, opens the file and formats the record that
 * goes into it. The raw value is taken from the arguments first and then passed to
 * open_cli_log_file, which applies the name rule before it touches the disk. A refused name or a
 * failed opening comes back as text, and no state is kept between calls.
 */
#include "cmds/headless/log_file.hpp"

#include <nlohmann/json.hpp>

#include "core/text_util.hpp"
#include "platform/os_error.hpp"

namespace qn::cmds {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The last component as a path library reads it: trailing separators and "." components do
// not count; nothing when the path has no component or ends at a root.
std::optional<std::string_view> last_component(std::string_view path) {
  while (!path.empty()) {
    while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
    if (path.empty()) return std::nullopt;
    std::size_t start = path.size();
    while (start > 0 && !is_separator(path[start - 1])) --start;
    const std::string_view component = path.substr(start);
    if (component != ".") return component;
    // Drops the "." and looks again: "logs/run.log/." becomes "logs/run.log/", and the next pass
    // yields "run.log".
    path = path.substr(0, start);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_log_file_arg(const std::vector<std::string>& args) {
  constexpr std::string_view k_prefix = "--log-file=";
  for (std::string_view arg : args) {
    if (arg.starts_with(k_prefix)) return std::string(arg.substr(k_prefix.size()));
  }
  return std::nullopt;
}

bool is_acceptable_log_path(std::string_view path) {
  const auto name = last_component(path);
  if (!name || *name == "..") return false;
  const auto dot = name->rfind('.');
  // Refuses "run" and ".log", while "run.old.LOG" goes on with the extension "LOG".
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name->substr(dot + 1);
  return equals_ascii_ci(extension, "log") || equals_ascii_ci(extension, "jsonl");
}

std::expected<platform::File, std::string> open_cli_log_file(std::string_view path) {
  if (!is_acceptable_log_path(path)) return std::unexpected(std::string("not a .log or .jsonl file name"));
  auto file = platform::open_file(std::filesystem::path(std::string(path)), platform::FileOpen::append);
  if (!file) return std::unexpected(platform::open_error_text(file.error()));
  return std::move(*file);
}

std::string cli_log_record(int exit_code, std::string_view result, std::uint64_t unix_seconds) {
  const nlohmann::json record = {{"exit_code", exit_code}, {"result", std::string(result)}, {"time", unix_seconds}};
  // An indent of -1 keeps the record on one line, and line feeds inside the result are escaped.
  // The replace handler stops dump from throwing when the result is not valid UTF-8.
  return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace qn::cmds
