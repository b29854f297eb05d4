/*
 * Finds the context's icon among the embedded documents, unpacks its Brotli data and decodes it as
 * PNG, giving null at the first step that fails.
 */
#include "shell/gtk/window_icon.hpp"

#include <algorithm>

#include "shell/brotli_stream.hpp"

namespace qn::shell {

GdkPixbuf* load_window_icon(const AppContext& context) {
  if (context.icon_document.empty()) return nullptr;
  const auto& documents = context.documents.documents;
  const auto found = std::ranges::find(documents, context.icon_document, &EmbeddedDocument::path);
  if (found == documents.end()) return nullptr;
  auto png = brotli_decompress(found->brotli);
  if (!png) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  GdkPixbuf* icon = nullptr;
  const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr);
  // Close stands first so that it runs after a failed write too; a loader must be closed before
  // its last reference goes.
  if (gdk_pixbuf_loader_close(loader, nullptr) && read) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf; without this reference the unref below would free it.
    if (icon != nullptr) g_object_ref(icon);
  }
  g_object_unref(loader);
  return icon;
}

}  // namespace qn::shell
