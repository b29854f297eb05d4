#pragma once
// The generated application context: package facts, configuration and embedded documents.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qn {

inline constexpr std::string_view k_app_identifier = "org.vemnu.quillon-installer";
inline constexpr std::string_view k_app_version = "1.9.1";
inline constexpr std::string_view k_main_window = "main";

struct WindowConfig {
  std::string label;
  std::string url;  // a document of the embedded table, relative to the app's origin
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool center = false;
  bool visible = false;
};

// The policy served with every HTML document: its directives in order, completed with the
// script hashes except in the exempt directives, which are served exactly as written.
struct SecurityPolicy {
  std::vector<std::string> directives;
  std::vector<std::string> exempt_from_hashes;  // directive names, e.g. "style-src"
};

// One capability of the page: which of the shell's own built-in commands the documents of
// these windows may call. Anything not listed is refused.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  bool local_documents_only = true;
  std::vector<std::string> permission_sets;
  std::vector<std::string> allowed_commands;  // the sets resolved
};

// A document of the interface's build as it is stored: one bare brotli stream, in static
// storage for the life of the process.
struct EmbeddedDocument {
  std::string path;  // with a leading slash
  std::string_view brotli;
};

struct DocumentTable {
  std::vector<EmbeddedDocument> documents;
  // Hashes ("sha256-...") of scripts that every HTML document carries, and of each
  // document's own inline scripts.
  std::vector<std::string> script_hashes;
  std::map<std::string, std::vector<std::string>> document_script_hashes;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::vector<WindowConfig> windows;
  SecurityPolicy security_policy;
  std::vector<Capability> capabilities;
  DocumentTable documents;
  // The document that is the window's icon (a PNG), empty when there is none.
  std::string icon_document;
};

}  // namespace qn
