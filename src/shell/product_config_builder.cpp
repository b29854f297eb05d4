/*
 * Assembles the context from constants and a table of compressed documents: one hidden window, the
 * content policy, one capability and the document table. Some parts must agree: the window's label
 * is also the one the capability names, and the icon is chosen from the documents already placed
 * in the context.
 */
#include "shell/product_config_builder.hpp"

#include "shell/bridge_script.hpp"
#include "shell/builtin_commands.hpp"

namespace qn::shell {
namespace {

constexpr std::string_view k_product_name = "Quillon 安装助手";
constexpr std::string_view k_description = "Quillon Windows 桌面版一键安装助手（开源、纯客户端）";
constexpr std::string_view k_icon_prefix = "/assets/app-icon-";

WindowConfig main_window() {
  WindowConfig window;
  window.label = std::string(k_main_window);
  window.url = "index.html";
  window.title = std::string(k_product_name);
  window.width = 940;
  window.height = 620;
  window.min_width = 720;
  window.min_height = 540;
  window.center = true;
  // Nothing is on screen until show_window is called for this label.
  window.visible = false;
  return window;
}

// The bridge answers over the page's message channel; the IPC origin stands in the policy for
// shells that talk over HTTP instead.
SecurityPolicy security_policy() {
  return SecurityPolicy{
      {"default-src 'self'", "connect-src 'self' ipc: http://ipc.localhost", "img-src 'self' data:",
       "style-src 'self' 'unsafe-inline'", "script-src 'self'"},
      {"style-src"},
  };
}

// The allowed commands are resolved from the permission sets, so the sets must be filled in first;
// an edit to that list carries over to allowed_commands.
Capability main_capability() {
  Capability capability;
  capability.identifier = "main-capability";
  capability.windows = {std::string(k_main_window)};
  capability.local_documents_only = true;
  capability.permission_sets = {"core:path:default",  "core:event:default", "core:window:default",
                                "core:webview:default", "core:app:default", "core:image:default",
                                "core:resources:default", "core:menu:default", "core:tray:default"};
  capability.allowed_commands = resolve_permission_sets(capability.permission_sets);
  return capability;
}

DocumentTable document_table(std::span<const CompressedDocument> documents) {
  DocumentTable table;
  for (const auto& document : documents) table.documents.push_back({std::string(document.path), document.brotli});
  // The policy's script-src 'self' admits no inline script by itself, so the bridge script's hash
  // is recorded here. It is computed from the text bridge_script() returns and so follows an edit
  // of that script.
  table.script_hashes = {script_hash(bridge_script())};
  // The interface's own HTML carries no inline script.
  table.document_script_hashes["/index.html"] = {};
  return table;
}

}  // namespace

AppContext build_app_context_from(std::span<const CompressedDocument> documents) {
  AppContext context;
  context.product_name = std::string(k_product_name);
  context.version = std::string(k_app_version);
  context.identifier = std::string(k_app_identifier);
  context.description = std::string(k_description);
  context.windows.push_back(main_window());
  context.security_policy = security_policy();
  context.capabilities.push_back(main_capability());
  context.documents = document_table(documents);
  // Reads the table set just above, so it must come after it. The first match wins, for example
  // "/assets/app-icon-1.png"; load_window_icon returns null when icon_document is empty.
  for (const auto& document : context.documents.documents) {
    if (document.path.starts_with(k_icon_prefix) && document.path.ends_with(".png")) {
      context.icon_document = document.path;
      break;
    }
  }
  return context;
}

AppContext build_app_context() { return build_app_context_from(embedded_documents()); }

}  // namespace qn::shell
