#pragma once
// The app's own origin in the web view: the embedded documents served from memory.
#include <webkit2/webkit2.h>

#include "core/product_config.hpp"

namespace qn::shell {

// Registers the scheme on the context, secure (so the page is a secure context: the clipboard
// works) and CORS-enabled (module scripts are fetched in CORS mode). The context must outlive
// the web context.
void register_app_scheme(WebKitWebContext* web_context, const AppContext& app);

}  // namespace qn::shell
