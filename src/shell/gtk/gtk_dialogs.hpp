#pragma once
// The native file and folder dialogs, modal over the window. Asked for from a blocking job,
// each dialog runs on the window's thread while the job waits for its answer.
#include <gtk/gtk.h>

#include <memory>

#include "core/dialog_port.hpp"
#include "shell/gtk/ui_thread.hpp"

namespace qn::shell {

std::shared_ptr<DialogPort> make_gtk_dialogs(UiThread ui, GtkWindow* parent);

}  // namespace qn::shell
