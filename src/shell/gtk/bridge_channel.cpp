#include "shell/gtk/bridge_channel.hpp"

#include <memory>

#include <nlohmann/json.hpp>

#include "cmds/dispatcher.hpp"
#include "shell/bridge_script.hpp"
#include "shell/gtk/web_view_config.hpp"
#include "shell/ipc_message.hpp"

namespace qn::shell {
namespace {

constexpr std::string_view k_foreign_caller = "calls are accepted only from the app's own documents";

// One answer for the page, given on the window's thread. The web view's objects are released
// there too, when the answer goes out.
struct PendingReply {
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* js = nullptr;

  void answer(bool ok, const nlohmann::ordered_json& value) {
    if (reply == nullptr) return;
    const std::string text = ipc_reply_text(ok, value);
    JSCValue* answer = jsc_value_new_string(js, text.c_str());
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
    reply = nullptr;
    js = nullptr;
  }
};

}  // namespace

BridgeChannel::BridgeChannel(App& app, const AppContext& context, UiThread ui, EventListeners& listeners,
                             std::string window_label)
    : app_(app), context_(context), ui_(ui), listeners_(listeners), window_label_(std::move(window_label)) {}

void BridgeChannel::attach(WebKitUserContentManager* content) {
  const std::string script(bridge_script());
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  const std::string channel(k_bridge_channel);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, channel.c_str(), nullptr);
  const std::string signal = "script-message-with-reply-received::" + channel;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), this);
}

void BridgeChannel::set_view(WebKitWebView* view, WindowFacts facts) {
  view_ = view;
  facts_ = std::move(facts);
}

void BridgeChannel::deliver(std::string_view event, const std::string& payload_text) {
  if (view_ == nullptr || !listeners_.wanted(event)) return;
  const std::string name(event);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "event", "s", name.c_str());
  g_variant_dict_insert(&arguments, "payload", "s", payload_text.c_str());
  webkit_web_view_call_async_javascript_function(view_, k_deliver_call.data(), static_cast<gssize>(k_deliver_call.size()),
                                                 g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
}

gboolean BridgeChannel::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer self) {
  try {
    static_cast<BridgeChannel*>(self)->handle(value, reply);
  } catch (...) {
    webkit_script_message_reply_return_error_message(reply, "the shell failed to take the call");
  }
  return TRUE;
}

// The page's main frame must show the app's own document; the script is injected into the top
// frame only, and the policy keeps other documents out of frames.
bool BridgeChannel::caller_is_app_page() const {
  if (view_ == nullptr) return false;
  const char* uri = webkit_web_view_get_uri(view_);
  return uri != nullptr && is_app_origin_uri(uri);
}

void BridgeChannel::handle(JSCValue* value, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>();
  pending->reply = webkit_script_message_reply_ref(reply);
  pending->js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));

  if (!caller_is_app_page()) return pending->answer(false, std::string(k_foreign_caller));
  std::string text;
  if (jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    text = raw != nullptr ? raw : "";
    g_free(raw);
  }
  auto call = parse_ipc_message(text);
  if (!call) return pending->answer(false, call.error());

  if (call->command.starts_with(k_builtin_prefix)) {
    auto answer = run_builtin(BuiltinContext{context_, window_label_, listeners_, facts_}, *call);
    return answer ? pending->answer(true, *answer) : pending->answer(false, answer.error());
  }
  const CommandHandler& handler = app_.command_handler();
  const UiThread ui = ui_;
  ReplySink sink = [ui, pending](bool ok, nlohmann::ordered_json answer) {
    ui.run([pending, ok, answer = std::move(answer)] { pending->answer(ok, answer); });
  };
  const std::string command = call->command;
  if (!handler || !handler(app_, command, std::move(call->args), sink)) {
    pending->answer(false, cmds::command_not_found_text(command));
  }
}

}  // namespace qn::shell
