#include "windows_args.hpp"

namespace winsim::powershell {
namespace {

bool is_separator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> split_windows_arguments(std::string_view line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = line.size();
  for (;;) {
    while (i < n && is_separator(line[i])) ++i;
    if (i >= n) return args;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !is_separator(line[i]))) {
      std::size_t backslashes = 0;
      while (i + backslashes < n && line[i + backslashes] == '\\') ++backslashes;
      if (i + backslashes < n && line[i + backslashes] == '"') {
        arg.append(backslashes / 2, '\\');
        i += backslashes;
        if (backslashes % 2 == 1) {
          arg += '"';
          ++i;
        } else if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else if (backslashes > 0) {
        arg.append(backslashes, '\\');
        i += backslashes;
      } else {
        arg += line[i++];
      }
    }
    args.push_back(std::move(arg));
  }
}

}  // namespace winsim::powershell
