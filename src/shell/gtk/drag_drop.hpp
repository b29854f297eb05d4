#pragma once
// Files dragged from the desktop onto the web view, told to the page as the shell's drag
// events; the web view's own handling goes on unchanged.
#include <gtk/gtk.h>

#include <functional>

#include "shell/drag_tracker.hpp"

namespace qn::shell {

using DragNoticeSink = std::function<void(const DragNotice&)>;

// Connects the view's drag signals. The tracker and the sink must outlive the view.
void connect_drag_drop(GtkWidget* view, DragTracker& tracker, DragNoticeSink& sink);

}  // namespace qn::shell
