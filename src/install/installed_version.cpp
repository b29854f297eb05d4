#include "install/installed_version.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/history.hpp"
#include "core/log_writer.hpp"
#include "core/settings_store.hpp"
#include "core/text_util.hpp"
#include "core/window_flags.hpp"
#include "platform/file.hpp"

namespace qn::install {
namespace {

namespace fs = std::filesystem;

// An ETag is a short header value; anything longer is no side file of ours.
constexpr std::size_t k_etag_read_limit = 64 * 1024;

std::optional<std::string> read_etag(const fs::path& package) {
  fs::path path = package;
  path.replace_extension("etag");
  // Read as every side file is: a link, pipe or device planted at the name is never opened.
  auto bytes = platform::read_whole_file(path, k_etag_read_limit);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  const std::string_view trimmed = trim_ws(*bytes);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

void record_installed_version(App& app, const fs::path& package, bool external_local, std::string_view version) {
  const std::optional<std::string> etag = external_local ? std::nullopt : read_etag(package);
  (void)update_settings(app, [&](nlohmann::json& settings) {
    settings["installed_version"] = std::string(version);
    settings["installed_etag"] = etag ? nlohmann::json(*etag) : nlohmann::json(nullptr);
  });
  if (!auto_run_active()) record_history(app, "install", "installed", std::string(version), std::nullopt);
  write_log_line(app, fmt::format("[install] recorded version {} etag {}", version,
                                  etag ? fmt::format("Some({})", debug_quote(*etag)) : std::string("None")));
}

}  // namespace qn::install
