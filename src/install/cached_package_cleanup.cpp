/*
 * Deletes a cached download's leftovers after installation, logging what could not be removed
 * instead of returning an error. Partial-download files go first and unconditionally; the package
 * and its remaining companions follow unless the settings keep them.
 */
#include "install/cached_package_cleanup.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/log_writer.hpp"
#include "core/settings_store.hpp"
#include "core/utf8.hpp"
#include "platform/file_moves.hpp"
#include "platform/os_error.hpp"

namespace qn::install {
namespace {

namespace fs = std::filesystem;

// Takes the path by value and replaces only its last extension: app.msix with part.etag becomes
// app.part.etag.
fs::path companion(fs::path package, std::string_view extension) {
  package.replace_extension(extension);
  return package;
}

void remove_logged(App& app, const fs::path& path) {
  auto removed = platform::remove_file(path);
  if (removed || removed.error() == std::errc::no_such_file_or_directory) return;
  write_log_line(app, fmt::format("[install] could not remove {}: {}", from_utf8_lossy(path.string()),
                                  platform::os_error_text(removed.error())));
}

}  // namespace

void cleanup_cached_package(App& app, const fs::path& package, bool external_local) {
  if (external_local) return;
  const nlohmann::json settings = load_settings(app);
  const auto keep = settings.find("keep_msix");
  // Only a real boolean true keeps the package; a missing key, or a value such as the text "true"
  // or the number 1, lets it be deleted.
  const bool keep_msix = keep != settings.end() && keep->is_boolean() && keep->get<bool>();
  for (std::string_view extension : k_partial_extensions) remove_logged(app, companion(package, extension));
  if (keep_msix) return;
  remove_logged(app, package);
  for (std::string_view extension : k_kept_companion_extensions) remove_logged(app, companion(package, extension));
}

}  // namespace qn::install
