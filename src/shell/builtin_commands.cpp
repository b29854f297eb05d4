#include "shell/builtin_commands.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/try.hpp"

namespace qn::shell {
namespace {

struct PermissionSet {
  std::string_view name;
  std::vector<std::string_view> commands;
};

// What each default set grants among the commands this shell has. The sets of menus, trays,
// images, paths, resources and the web view have nothing here yet.
const std::vector<PermissionSet>& permission_sets() {
  static const auto* sets = new std::vector<PermissionSet>{
      {"core:event:default", {"plugin:event|listen", "plugin:event|unlisten"}},
      {"core:app:default", {"plugin:app|name", "plugin:app|version", "plugin:app|identifier"}},
      {"core:window:default",
       {"plugin:window|is_visible", "plugin:window|title", "plugin:window|inner_size", "plugin:window|scale_factor"}},
      {"core:path:default", {}},  {"core:webview:default", {}}, {"core:image:default", {}},
      {"core:resources:default", {}}, {"core:menu:default", {}}, {"core:tray:default", {}},
  };
  return *sets;
}

std::expected<std::string, std::string> event_name(const IpcCall& call) {
  if (call.args.is_object()) {
    auto event = call.args.find("event");
    if (event != call.args.end() && event->is_string() && !event->get<std::string>().empty()) {
      return event->get<std::string>();
    }
  }
  return std::unexpected(fmt::format("invalid args `event` for command `{}`", call.command));
}

bool allowed(const BuiltinContext& context, std::string_view command) {
  const Capability* capability = capability_for(context.app, context.window_label);
  if (capability == nullptr) return false;
  return std::ranges::find(capability->allowed_commands, command) != capability->allowed_commands.end();
}

}  // namespace

std::vector<std::string> resolve_permission_sets(const std::vector<std::string>& sets) {
  std::vector<std::string> commands;
  for (const auto& set : permission_sets()) {
    if (std::ranges::find(sets, set.name) == sets.end()) continue;
    for (auto command : set.commands) commands.emplace_back(command);
  }
  return commands;
}

const Capability* capability_for(const AppContext& app, std::string_view window_label) {
  for (const auto& capability : app.capabilities) {
    if (std::ranges::find(capability.windows, window_label) != capability.windows.end()) return &capability;
  }
  return nullptr;
}

std::expected<nlohmann::ordered_json, std::string> run_builtin(const BuiltinContext& context, const IpcCall& call) {
  const std::string& command = call.command;
  if (!allowed(context, command)) {
    return std::unexpected(fmt::format("{} not allowed on window {} by its capability", command, context.window_label));
  }
  if (command == "plugin:event|listen" || command == "plugin:event|unlisten") {
    auto event = QN_TRY(event_name(call));
    if (command == "plugin:event|listen") {
      context.listeners.add(event);
    } else {
      context.listeners.remove(event);
    }
    return nullptr;
  }
  if (command == "plugin:app|name") return "quillon-installer";
  if (command == "plugin:app|version") return context.app.version;
  if (command == "plugin:app|identifier") return context.app.identifier;
  const WindowFacts& window = context.window;
  if (command == "plugin:window|is_visible" && window.visible) return window.visible();
  if (command == "plugin:window|title" && window.title) return window.title();
  if (command == "plugin:window|inner_size" && window.inner_size) {
    const auto [width, height] = window.inner_size();
    nlohmann::ordered_json size;
    size["width"] = width;
    size["height"] = height;
    return size;
  }
  if (command == "plugin:window|scale_factor" && window.scale_factor) return window.scale_factor();
  return std::unexpected(fmt::format("Command {} not found", command));
}

}  // namespace qn::shell
