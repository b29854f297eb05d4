#include "sim_files_in_use.hpp"

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/registry.hpp"
#include "sim_store.hpp"

namespace qn::platform::sim {
namespace {

namespace fs = std::filesystem;

// The simulated machine is a Windows machine, so its refusals carry Windows' codes and words
// ("Access is denied. (os error 5)" through os_error_text) rather than this system's.
class WindowsErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }
  std::string message(int code) const override {
    return code == k_error_access_denied ? "Access is denied." : "Unknown error.";
  }
  std::error_condition default_error_condition(int code) const noexcept override {
    if (code == k_error_access_denied) return std::errc::permission_denied;
    return std::error_condition(code, *this);
  }
};

const std::error_category& windows_category() {
  static const WindowsErrorCategory category;
  return category;
}

std::string upper_simple(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return std::string(text);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::string out;
  out.reserve(text.size());
  for (std::int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0) c = 0xFFFD;
    char encoded[U8_MAX_LENGTH];
    std::int32_t written = 0;
    U8_APPEND_UNSAFE(encoded, written, u_toupper(c));
    out.append(encoded, static_cast<std::size_t>(written));
  }
  return out;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string_view> split_components(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !is_separator(text[end])) ++end;
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::vector<std::pair<std::string, std::string>> listed_images(const fs::path& machine) {
  std::vector<std::pair<std::string, std::string>> images;
  auto state = read_state(machine, "processes.json");
  if (!state) return images;
  auto list = state->find("processes");
  if (list == state->end() || !list->is_array()) return images;
  for (const auto& process : *list) {
    if (!process.is_object()) continue;
    auto image = process.find("image");
    // Another account's process still holds its image, even where its path cannot be read.
    if (image == process.end() || !image->is_string() || image->get<std::string>().empty()) continue;
    const std::string text = image->get<std::string>();
    images.emplace_back(windows_path_key(text), text);
  }
  return images;
}

}  // namespace

std::error_code image_in_use_error() { return std::error_code(k_error_access_denied, windows_category()); }

std::string windows_path_key(std::string_view text) {
  std::vector<std::string_view> kept;
  for (std::string_view part : split_components(text)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Nothing climbs above the root, which is the first component.
      if (kept.size() > 1) kept.pop_back();
      continue;
    }
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.remove_suffix(1);
    if (!part.empty()) kept.push_back(part);
  }
  std::string joined;
  for (std::string_view part : kept) {
    if (!joined.empty()) joined += '\\';
    joined += part;
  }
  return upper_simple(joined);
}

RunningImages RunningImages::of_current_machine() {
  auto machine = root();
  if (!machine) return RunningImages{};
  return of_machine(*machine);
}

RunningImages RunningImages::of_machine(const fs::path& machine) {
  RunningImages images;
  images.images_ = listed_images(machine);
  if (!images.images_.empty()) images.drives_ = read_drives(machine);
  return images;
}

std::optional<std::string> RunningImages::key_of(const fs::path& path) const {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return std::nullopt;
  auto text = drive_path_text(drives_, absolute);
  if (!text) return std::nullopt;
  return windows_path_key(*text);
}

bool RunningImages::holds(const fs::path& file) const {
  if (images_.empty()) return false;
  std::error_code error;
  if (!fs::exists(fs::symlink_status(file, error))) return false;
  auto key = key_of(file);
  if (!key) return false;
  for (const auto& [image_key, text] : images_) {
    if (image_key == *key) return true;
  }
  return false;
}

std::optional<std::string> RunningImages::image_inside(const fs::path& folder) const {
  if (images_.empty()) return std::nullopt;
  auto key = key_of(folder);
  if (!key) return std::nullopt;
  const std::string prefix = *key + '\\';
  for (const auto& [image_key, text] : images_) {
    if (image_key.starts_with(prefix)) return std::string(split_components(text).back());
  }
  return std::nullopt;
}

std::optional<std::error_code> refusal_to_delete(const fs::path& path) {
  if (!RunningImages::of_current_machine().holds(path)) return std::nullopt;
  return image_in_use_error();
}

}  // namespace qn::platform::sim
