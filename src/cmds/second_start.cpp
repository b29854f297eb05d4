/*
 * Brings up the window when another start hands over its arguments, unless one of them equals an
 * action flag exactly; "--Silent" or "--silent=1" would not match, and an empty list shows the
 * window.
 */
#include "cmds/second_start.hpp"

#include <algorithm>
#include <array>

#include "core/window_flags.hpp"

namespace qn::cmds {

void on_second_instance(App& app, std::vector<std::string> args, std::string) {
  static constexpr std::array<std::string_view, 7> k_action_flags = {
      "-s", "--check", "--silent", "--diagnose", "--auto-update", "--download-only", "--export-offline"};
  const bool asks_for_action = std::ranges::any_of(args, [](const std::string& arg) {
    return std::ranges::find(k_action_flags, arg) != k_action_flags.end();
  });
  if (asks_for_action) return;
  show_window_for_update(app);
}

}  // namespace qn::cmds
