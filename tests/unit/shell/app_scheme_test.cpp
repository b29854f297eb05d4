// The app's origin inside a real web view: every embedded document loaded through the scheme,
// as the window loads it. Runs under tests/support/with_xvfb.sh.
#include "shell/gtk/app_scheme.hpp"

#include <gtest/gtest.h>

#include "shell/document_server.hpp"
#include "shell/gtk/web_view_config.hpp"
#include "shell/product_config_builder.hpp"

namespace qn::shell {
namespace {

struct Loaded {
  bool finished = false;
  bool failed = false;
};

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<Loaded*>(data)->finished = true;
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  static_cast<Loaded*>(data)->failed = true;
  return FALSE;
}

gboolean on_timeout(gpointer data) {
  static_cast<Loaded*>(data)->failed = true;
  return G_SOURCE_REMOVE;
}

class AppSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    web_context_ = webkit_web_context_new_ephemeral();
    register_app_scheme(web_context_, context_);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    view_ = create_app_web_view(web_context_, content);
    g_object_ref_sink(view_);
    g_object_unref(content);
  }
  void TearDown() override {
    if (view_ != nullptr) g_object_unref(view_);
    if (web_context_ != nullptr) g_object_unref(web_context_);
  }

  // Loads the path as the main document and waits (bounded) for the load to end.
  WebKitURIResponse* load(const std::string& path) {
    Loaded loaded;
    const gulong changed = g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), &loaded);
    const gulong failed = g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), &loaded);
    const guint timer = g_timeout_add(20000, on_timeout, &loaded);
    const std::string uri = std::string(k_app_origin) + path;
    webkit_web_view_load_uri(view_, uri.c_str());
    while (!loaded.finished && !loaded.failed) g_main_context_iteration(nullptr, TRUE);
    if (!loaded.failed) g_source_remove(timer);
    g_signal_handler_disconnect(view_, changed);
    g_signal_handler_disconnect(view_, failed);
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view_);
    return resource != nullptr ? webkit_web_resource_get_response(resource) : nullptr;
  }

  AppContext context_ = build_app_context();
  WebKitWebContext* web_context_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

TEST_F(AppSchemeTest, EveryDocumentArrivesWithItsType) {
  for (const auto& document : context_.documents.documents) {
    WebKitURIResponse* response = load(document.path);
    ASSERT_NE(response, nullptr) << document.path;
    EXPECT_EQ(webkit_uri_response_get_status_code(response), 200u) << document.path;
    const ServedDocument expected = serve_document(context_.documents, context_.security_policy, document.path);
    const std::string type = expected.content_type.substr(0, expected.content_type.find(';'));
    EXPECT_EQ(std::string(webkit_uri_response_get_mime_type(response)), type) << document.path;
  }
}

struct ScriptAnswer {
  bool done = false;
  std::string text;
};

void on_script_done(GObject* view, GAsyncResult* result, gpointer data) {
  auto* answer = static_cast<ScriptAnswer*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) {
    char* text = jsc_value_to_string(value);
    answer->text = text;
    g_free(text);
    g_object_unref(value);
  } else {
    answer->text = std::string("script failed: ") + (error ? error->message : "");
    g_clear_error(&error);
  }
  answer->done = true;
}

// The page itself reports the policy it enforces when it refuses an image from elsewhere.
constexpr std::string_view k_report_policy = R"js(
  return await new Promise((resolve) => {
    document.addEventListener('securitypolicyviolation',
        (e) => resolve(e.effectiveDirective + '|' + e.originalPolicy), { once: true });
    const image = document.createElement('img');
    image.src = 'http://127.0.0.1:9/refused.png';
    document.body.appendChild(image);
    setTimeout(() => resolve('no refusal'), 5000);
  });
)js";

TEST_F(AppSchemeTest, TheIndexPageEnforcesThePolicyItIsServedWith) {
  WebKitURIResponse* response = load("/index.html");
  ASSERT_NE(response, nullptr);
  ScriptAnswer answer;
  webkit_web_view_call_async_javascript_function(view_, k_report_policy.data(), static_cast<gssize>(k_report_policy.size()),
                                                 nullptr, nullptr, nullptr, nullptr, on_script_done, &answer);
  Loaded guard;
  const guint timer = g_timeout_add(20000, on_timeout, &guard);
  while (!answer.done && !guard.failed) g_main_context_iteration(nullptr, TRUE);
  if (!guard.failed) g_source_remove(timer);
  const ServedDocument expected = serve_document(context_.documents, context_.security_policy, "/index.html");
  EXPECT_EQ(answer.text, "img-src|" + expected.headers.at(0).second);
}

TEST_F(AppSchemeTest, AnUnknownPathIsNotFound) {
  WebKitURIResponse* response = load("/assets/missing-00000000.js");
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(webkit_uri_response_get_status_code(response), 404u);
}

TEST(AppOrigin, OnlyTheAppsOwnDocumentsBelongToIt) {
  for (const char* uri : {"quillon://localhost", "quillon://localhost/index.html", "quillon://localhost/?x=1"}) {
    EXPECT_TRUE(is_app_origin_uri(uri)) << uri;
  }
  for (const char* uri : {"quillon://localhost.evil/", "quillon://localhostx", "file:///etc/passwd", "https://localhost/",
                          "about:blank", "quillon://other/index.html"}) {
    EXPECT_FALSE(is_app_origin_uri(uri)) << uri;
  }
}

}  // namespace
}  // namespace qn::shell
