#pragma once
// The window's icon: the application icon among the embedded documents.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "core/product_config.hpp"

namespace qn::shell {

// A new reference to the decoded icon, or null when the context has none or it cannot be read
// (the program starts without an icon then).
GdkPixbuf* load_window_icon(const AppContext& context);

}  // namespace qn::shell
