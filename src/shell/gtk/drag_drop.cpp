#include "shell/gtk/drag_drop.hpp"

#include <string>
#include <vector>

namespace qn::shell {
namespace {

struct DragHooks {
  DragTracker& tracker;
  DragNoticeSink& sink;
};

gboolean on_motion(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer data) {
  auto* hooks = static_cast<DragHooks*>(data);
  hooks->sink(hooks->tracker.on_motion());
  return FALSE;
}

gboolean send_pending_leave(gpointer data) {
  auto* hooks = static_cast<DragHooks*>(data);
  if (auto notice = hooks->tracker.on_idle_after_leave()) hooks->sink(*notice);
  return G_SOURCE_REMOVE;
}

// GTK emits a leave right before a drop, within the same dispatch: the leave waits for the
// loop to be idle, by which time a drop has cancelled it.
void on_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  auto* hooks = static_cast<DragHooks*>(data);
  if (hooks->tracker.on_leave()) g_idle_add(send_pending_leave, hooks);
}

gboolean on_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer data) {
  static_cast<DragHooks*>(data)->tracker.on_drop();
  return FALSE;
}

std::vector<std::string> local_paths(GtkSelectionData* selection) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(selection);
  if (uris == nullptr) return paths;
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

void on_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* selection, guint, guint, gpointer data) {
  auto* hooks = static_cast<DragHooks*>(data);
  if (auto notice = hooks->tracker.on_drop_data(local_paths(selection))) hooks->sink(*notice);
}

}  // namespace

void connect_drag_drop(GtkWidget* view, DragTracker& tracker, DragNoticeSink& sink) {
  auto* hooks = new DragHooks{tracker, sink};
  // The hooks go with the view.
  g_signal_connect_data(view, "drag-motion", G_CALLBACK(on_motion), hooks,
                        [](gpointer data, GClosure*) { delete static_cast<DragHooks*>(data); }, GConnectFlags(0));
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), hooks);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), hooks);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), hooks);
}

}  // namespace qn::shell
