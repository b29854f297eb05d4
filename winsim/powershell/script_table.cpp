#include "script_table.hpp"

#include <array>

#include <fmt/format.h>

#include "resolve_path_script.hpp"

namespace winsim::powershell {
namespace {

// New scripts of the product join here, each with its own file of handlers.
constexpr std::array k_recognisers = {
    ScriptRecogniser{"resolve-literal-path", k_resolve_path_marker, resolve_literal_path},
};

}  // namespace

std::span<const ScriptRecogniser> script_recognisers() { return k_recognisers; }

std::expected<const ScriptRecogniser*, std::string> recognise_script(std::string_view script) {
  const ScriptRecogniser* found = nullptr;
  for (const auto& recogniser : k_recognisers) {
    if (script.find(recogniser.marker) == std::string_view::npos) continue;
    if (found != nullptr) {
      return std::unexpected(fmt::format("the script holds the markers of both {} and {}", found->name,
                                         recogniser.name));
    }
    found = &recogniser;
  }
  if (found == nullptr) return std::unexpected(std::string("the script holds no known marker"));
  return found;
}

std::string ps_line(std::string_view text) { return fmt::format("{}\r\n", text); }

ScriptReply ps_error(std::string_view message) { return ScriptReply{1, "", ps_line(message)}; }

ScriptReply script_misfit(std::string_view name, std::string_view reason) {
  return ScriptReply{1, "", fmt::format("winsim powershell.exe: the script looks like {} but {}\n", name, reason)};
}

}  // namespace winsim::powershell
