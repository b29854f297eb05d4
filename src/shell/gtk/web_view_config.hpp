#pragma once
// The web view of the window: its settings and the policies that keep it on the app's own
// documents (no navigation away, no new windows, no script dialogs, no device permissions).
#include <webkit2/webkit2.h>

#include <string_view>

namespace qn::shell {

// Whether a URI belongs to the app's origin.
bool is_app_origin_uri(std::string_view uri);

// A new web view on the context with the user content manager, configured and guarded.
// Developer tools are there only in debug builds.
WebKitWebView* create_app_web_view(WebKitWebContext* web_context, WebKitUserContentManager* content);

}  // namespace qn::shell
