#include "install/installed_version.hpp"

#include <array>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/history.hpp"
#include "core/log_writer.hpp"
#include "core/settings_store.hpp"
#include "core/text_util.hpp"
#include "core/window_flags.hpp"
#include "platform/file_attributes.hpp"
#include "platform/files.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;

// An ETag is a short header value; anything longer is no side file of ours.
constexpr std::size_t k_etag_read_limit = 64 * 1024;

std::optional<std::string> read_etag(const fs::path& package) {
  fs::path path = package;
  path.replace_extension("etag");
  // A pipe planted at the name would block the open; only a regular file is read.
  if (platform::file_kind_following_links(path) != platform::FileKind::regular) return std::nullopt;
  auto file = platform::open_file_for_reading(path);
  if (!file) return std::nullopt;
  std::string bytes;
  std::array<char, 4096> buffer{};
  while (bytes.size() <= k_etag_read_limit) {
    auto read = platform::read_some(*file, buffer);
    if (!read) return std::nullopt;
    if (*read == 0) break;
    bytes.append(buffer.data(), *read);
  }
  if (bytes.size() > k_etag_read_limit || !is_valid_utf8(bytes)) return std::nullopt;
  const std::string_view trimmed = trim_ws(bytes);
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

}  // namespace qn
