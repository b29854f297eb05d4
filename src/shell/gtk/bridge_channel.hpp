#pragma once
// The command bridge inside the web view: the injected script, the page's message channel to
// the command handler and the shell's own commands, and events back to the page. Replies and
// events reach the page as arguments of a function call, never as script text.
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "core/app_handle.hpp"
#include "core/product_config.hpp"
#include "shell/builtin_commands.hpp"
#include "shell/event_listeners.hpp"
#include "shell/gtk/ui_thread.hpp"

namespace qn::shell {

class BridgeChannel {
 public:
  BridgeChannel(App& app, const AppContext& context, UiThread ui, EventListeners& listeners, std::string window_label);
  BridgeChannel(const BridgeChannel&) = delete;
  BridgeChannel& operator=(const BridgeChannel&) = delete;

  // Adds the script (top frame only, before the page's own scripts) and the message handler.
  void attach(WebKitUserContentManager* content);
  // The view whose main frame alone may call, and the facts its window answers for.
  void set_view(WebKitWebView* view, WindowFacts facts);
  // One event to the page; on the window's thread.
  void deliver(std::string_view event, const std::string& payload_text);

 private:
  static gboolean on_message(WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  void handle(JSCValue* value, WebKitScriptMessageReply* reply);
  bool caller_is_app_page() const;

  App& app_;
  const AppContext& context_;
  UiThread ui_;
  EventListeners& listeners_;
  std::string window_label_;
  WebKitWebView* view_ = nullptr;
  WindowFacts facts_;
};

}  // namespace qn::shell
