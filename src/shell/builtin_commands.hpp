#pragma once
// The shell's own commands (names beginning "plugin:"), offered to the page only as far as the
// window's capability lists them: the event channel, the application facts and read-only
// facts of the window. Everything else, showing or closing the window and dialogs among it,
// is refused.
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/product_config.hpp"
#include "shell/event_listeners.hpp"
#include "shell/ipc_message.hpp"

namespace qn::shell {

inline constexpr std::string_view k_builtin_prefix = "plugin:";

// The facts the window answers for; each is read on the window's own thread.
struct WindowFacts {
  std::function<bool()> visible;
  std::function<std::string()> title;
  std::function<std::pair<int, int>()> inner_size;
  std::function<int()> scale_factor;
};

struct BuiltinContext {
  const AppContext& app;
  std::string_view window_label;
  EventListeners& listeners;
  WindowFacts window;
};

// The built-in commands the capability's permission sets stand for in this shell.
std::vector<std::string> resolve_permission_sets(const std::vector<std::string>& sets);

// The capability of the window's documents, when one names the window.
const Capability* capability_for(const AppContext& app, std::string_view window_label);

// The value, or the refusal text of a command that is unknown or not allowed.
std::expected<nlohmann::ordered_json, std::string> run_builtin(const BuiltinContext& context, const IpcCall& call);

}  // namespace qn::shell
