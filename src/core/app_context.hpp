/*
 * Plain data without behaviour: compile-time identity constants, and an AppContext that owns its
 * windows and documents by value, so copying it duplicates each document body.
 */
#pragma once
// The generated application context: package facts, configuration and embedded documents.
#include <string>
#include <vector>

namespace qn {

inline constexpr std::string_view k_app_identifier = "org.vemnu.quillon-installer";
// Setup and portable links are resolved only for versions above this one: 1.9.2 passes, 1.9.1 does
// not.
inline constexpr std::string_view k_app_version = "1.9.1";
inline constexpr std::string_view k_main_window = "main";

struct WindowConfig {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool center = false;
  bool visible = false;
};

struct EmbeddedDocument {
  std::string path;
  std::string mime_type;
  std::string body;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::vector<EmbeddedDocument> documents;
};

}  // namespace qn
