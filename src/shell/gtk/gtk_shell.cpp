#include "shell/gtk/gtk_shell.hpp"

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include <atomic>
#include <optional>

#include <fmt/format.h>

#include "core/log_writer.hpp"
#include "shell/drag_tracker.hpp"
#include "shell/event_listeners.hpp"
#include "shell/gtk/app_scheme.hpp"
#include "shell/gtk/bridge_channel.hpp"
#include "shell/gtk/drag_drop.hpp"
#include "shell/gtk/gtk_dialogs.hpp"
#include "shell/gtk/ui_thread.hpp"
#include "shell/gtk/web_view_config.hpp"
#include "shell/gtk/window_icon.hpp"
#include "shell/product_config_builder.hpp"

namespace qn::shell {
namespace {

class GtkShell final : public Shell {
 public:
  GtkShell(App& app, const AppContext& context)
      : app_(app), context_(context), config_(context_.windows.front()),
        bridge_(app, context_, ui_, listeners_, config_.label) {}

  void build() {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, config_.title.c_str());
    gtk_window_set_default_size(window_, config_.width, config_.height);
    GdkGeometry limits{};
    limits.min_width = config_.min_width;
    limits.min_height = config_.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
    if (config_.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    if (GdkPixbuf* icon = load_window_icon(context_)) {
      gtk_window_set_default_icon(icon);
      g_object_unref(icon);
    }
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_close), this);

    WebKitWebContext* web_context = webkit_web_context_new_ephemeral();
    register_app_scheme(web_context, context_);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    bridge_.attach(content);
    view_ = create_app_web_view(web_context, content);
    g_object_unref(content);
    g_object_unref(web_context);
    bridge_.set_view(view_, window_facts());
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_ended), this);
    drag_sink_ = [this](const DragNotice& notice) { send_drag_notice(notice); };
    connect_drag_drop(GTK_WIDGET(view_), drag_tracker_, drag_sink_);

    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    if (config_.visible) show_now();
    const std::string uri = fmt::format("{}/{}", k_app_origin, config_.url);
    webkit_web_view_load_uri(view_, uri.c_str());
  }

  GtkWindow* window() const { return window_; }
  const UiThread& ui() const { return ui_; }

  bool has_window(std::string_view label) override { return label == config_.label; }

  bool is_window_visible(std::string_view label) override { return has_window(label) && visible_.load(); }

  bool show_window(std::string_view label) override {
    return on_window(label, [this] { show_now(); });
  }
  bool unminimize_window(std::string_view label) override {
    return on_window(label, [this] { gtk_window_deiconify(window_); });
  }
  bool focus_window(std::string_view label) override {
    return on_window(label, [this] { gtk_window_present(window_); });
  }
  bool set_window_title(std::string_view label, std::string_view title) override {
    return on_window(label, [this, text = std::string(title)] { gtk_window_set_title(window_, text.c_str()); });
  }
  bool set_window_icon(std::string_view label) override {
    return on_window(label, [this] {
      if (GdkPixbuf* icon = load_window_icon(context_)) {
        gtk_window_set_icon(window_, icon);
        g_object_unref(icon);
      }
    });
  }

  bool emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    ui_.run([this, name = std::string(event),
             text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)] { bridge_.deliver(name, text); });
    return true;
  }

  bool request_exit(int code) override {
    ui_.run([this, code] {
      exit_code_ = code;
      if (loop_running_) {
        gtk_main_quit();
      } else {
        exit_before_loop_ = true;
      }
    });
    return true;
  }

  int run_event_loop() override {
    if (exit_before_loop_) return exit_code_;
    loop_running_ = true;
    gtk_main();
    loop_running_ = false;
    return exit_code_;
  }

 private:
  template <class Task>
  bool on_window(std::string_view label, Task task) {
    if (!has_window(label)) return false;
    ui_.run(std::move(task));
    return true;
  }

  void show_now() {
    gtk_widget_show(GTK_WIDGET(window_));
    visible_ = gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
  }

  WindowFacts window_facts() {
    return WindowFacts{
        [this] { return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE; },
        [this] {
          const char* title = gtk_window_get_title(window_);
          return std::string(title ? title : "");
        },
        [this] {
          int width = 0;
          int height = 0;
          gtk_window_get_size(window_, &width, &height);
          return std::pair{width, height};
        },
        [this] { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); },
    };
  }

  void send_drag_notice(const DragNotice& notice) {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    if (notice.event == DragEvent::drop) payload["paths"] = notice.paths;
    bridge_.deliver(drag_event_name(notice.event), payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }

  // Closing the window ends the loop and with it the process.
  static gboolean on_close(GtkWidget*, GdkEvent*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    shell->exit_code_ = 0;
    if (shell->loop_running_) gtk_main_quit();
    return TRUE;
  }

  // A new document starts without listeners; the old page's are gone with it.
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkShell*>(self)->listeners_.clear();
  }

  static gboolean on_web_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    write_log_line(shell->app_, fmt::format("[ui] web content process ended ({}); reloading", static_cast<int>(reason)));
    webkit_web_view_reload(view);
    return FALSE;
  }

  App& app_;
  const AppContext context_;
  const WindowConfig& config_;
  UiThread ui_;
  EventListeners listeners_;
  BridgeChannel bridge_;
  DragTracker drag_tracker_;
  DragNoticeSink drag_sink_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::atomic<bool> visible_{false};
  int exit_code_ = 0;
  bool loop_running_ = false;
  bool exit_before_loop_ = false;
};

}  // namespace

std::expected<std::unique_ptr<Shell>, std::string> create_gtk_shell(App& app, const AppContext& context) {
  if (context.windows.empty()) return std::unexpected(std::string("the context defines no window"));
  g_set_prgname("quillon-installer");
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("cannot open the display"));
  auto shell = std::make_unique<GtkShell>(app, context);
  shell->build();
  app.manage(make_gtk_dialogs(shell->ui(), shell->window()));
  return shell;
}

}  // namespace qn::shell
