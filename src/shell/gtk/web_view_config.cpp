/*
 * Builds the window's web view and ties it to the app's origin. The view is created first, then
 * given its settings, then connected to signal handlers that answer before WebKit's own defaults
 * run. The handlers keep no state and get null as user data; navigation is judged by the same
 * origin test that the header declares for other code.
 */
#include "shell/gtk/web_view_config.hpp"

#include <string>

#include "shell/product_config_builder.hpp"

namespace qn::shell {
namespace {

// TRUE tells WebKit that the decision is settled here, so each path that returns it must first
// call use or ignore.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri != nullptr && is_app_origin_uri(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        // A dropped file, a link or a script's location change: the window stays on the app.
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    // Other decisions, such as those on responses, go to WebKit's default handling.
    default:
      return FALSE;
  }
}

// A null view makes WebKit drop the request, so a page's window.open opens nothing.
GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// alert, confirm and prompt show nothing; confirm answers false.
gboolean refuse_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer) { return TRUE; }

gboolean refuse_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

// Ctrl with the wheel would zoom the page.
gboolean refuse_zoom_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
  return (event->state & GDK_CONTROL_MASK) != 0 ? TRUE : FALSE;
}

// TRUE swallows the key before the view handles it: Ctrl with 0 does nothing, while 0 alone is
// typed as usual.
gboolean refuse_zoom_keys(GtkWidget*, GdkEventKey* event, gpointer) {
  if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_minus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
    case GDK_KEY_KP_Subtract:
    case GDK_KEY_0:
      return TRUE;
    default:
      return FALSE;
  }
}

void configure_settings(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(settings, TRUE);
#ifdef NDEBUG
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#else
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
}

}  // namespace

// Equality is tested first, so once the prefix matches there is a character at index origin.size()
// to read. The origin has 19 characters: a URI with '/' or '?' at index 19 passes, while one with
// 'x' there names another host and fails.
bool is_app_origin_uri(std::string_view uri) {
  const std::string origin = std::string(k_app_origin);
  return uri == origin || (uri.starts_with(origin) && (uri[origin.size()] == '/' || uri[origin.size()] == '?'));
}

WebKitWebView* create_app_web_view(WebKitWebContext* web_context, WebKitUserContentManager* content) {
  // The context and the content manager can be set only at construction, hence g_object_new with
  // both properties.
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content, nullptr));
  configure_settings(view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(refuse_new_view), nullptr);
  g_signal_connect(view, "script-dialog", G_CALLBACK(refuse_script_dialog), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(refuse_permission), nullptr);
  g_signal_connect(view, "scroll-event", G_CALLBACK(refuse_zoom_scroll), nullptr);
  g_signal_connect(view, "key-press-event", G_CALLBACK(refuse_zoom_keys), nullptr);
  return view;
}

}  // namespace qn::shell
