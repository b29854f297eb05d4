#include "diagnostics/drive_paths.hpp"

#include "core/text_util.hpp"
#include "core/utf8.hpp"
#include "platform/drives.hpp"
#include "platform/env.hpp"

namespace qn::diagnostics {
namespace {

constexpr Text k_drive_label{"{}: 盘", "Drive {}:"};

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string path_text(const std::filesystem::path& path) { return from_utf8_lossy(platform::system_path_text(path)); }

}  // namespace

std::optional<char> drive_letter_of_text(std::string_view text) {
  if (text.size() >= 4 && text.starts_with("\\\\?\\")) text.remove_prefix(4);
  if (text.size() < 2 || !is_ascii_letter(text[0]) || text[1] != ':') return std::nullopt;
  return ascii_upper(text.substr(0, 1))[0];
}

std::optional<char> get_drive_letter(const std::filesystem::path& path) { return drive_letter_of_text(path_text(path)); }

std::string system_drive_root(std::optional<std::string_view> system_drive) {
  if (!system_drive) return "C:\\";
  std::string_view value = trim_ws(*system_drive);
  while (!value.empty() && (value.back() == '\\' || value.back() == '/')) value.remove_suffix(1);
  if (value.empty()) return "C:\\";
  return std::string(value) + "\\";
}

std::string get_system_drive() {
  const auto value = platform::get_env("SystemDrive");
  return system_drive_root(value ? std::optional<std::string_view>(*value) : std::nullopt);
}

std::string format_drive_label(const std::filesystem::path& path, RunLanguage lang) {
  const std::string text = path_text(path);
  if (auto letter = drive_letter_of_text(text)) return lang.format(k_drive_label, *letter);
  return text;
}

std::string drive_root(char letter) { return std::string{letter, ':', '\\'}; }

}  // namespace qn::diagnostics
