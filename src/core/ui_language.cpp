#include "core/ui_language.hpp"

#include <atomic>
#include <string>
#include <vector>

#include "core/bilingual.hpp"
#include "core/text_util.hpp"
#include "platform/registry.hpp"

namespace qn {
namespace {

std::atomic<std::uint8_t> g_ui_language{0};

// The first entry of PreferredUILanguages, when the value is a multi-string with one.
std::optional<std::string> first_preferred_ui_language() {
  auto value = platform::read_registry_value(platform::Hive::current_user, "Control Panel\\Desktop",
                                             "PreferredUILanguages");
  if (!value || value->type != platform::RegType::multi_sz) return std::nullopt;
  std::string_view text = value->text;
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  return std::string(text.substr(0, text.find('\0')));
}

std::optional<std::string> locale_name() {
  auto value = platform::read_registry_value(platform::Hive::current_user, "Control Panel\\International",
                                             "LocaleName");
  if (!value || (value->type != platform::RegType::sz && value->type != platform::RegType::expand_sz)) {
    return std::nullopt;
  }
  if (trim_ws(value->text).empty()) return std::nullopt;
  return value->text;
}

}  // namespace

bool is_chinese_tag(std::string_view tag) {
  const std::string lower = ascii_lower(trim_ws(tag));
  if (lower.size() == 2) return lower == "zh";
  return lower.starts_with("zh-") || lower.starts_with("zh_");
}

bool detect_ui_language() {
  if (auto preferred = first_preferred_ui_language()) return !is_chinese_tag(*preferred);
  if (auto locale = locale_name()) return !is_chinese_tag(*locale);
  return false;
}

bool resolve_language(std::string_view setting) {
  const std::string_view trimmed = trim_ws(setting);
  if (equals_ascii_ci(trimmed, "zh")) return false;
  if (equals_ascii_ci(trimmed, "en")) return true;
  return detect_ui_language();
}

UiLanguage load_ui_language() { return static_cast<UiLanguage>(g_ui_language.load()); }

void reset_ui_language_for_tests() { g_ui_language.store(static_cast<std::uint8_t>(UiLanguage::undecided)); }

void store_ui_language(bool english) {
  g_ui_language.store(static_cast<std::uint8_t>(english ? UiLanguage::english : UiLanguage::chinese));
}

std::string_view pick_text(std::string_view zh, std::string_view en) {
  switch (load_ui_language()) {
    case UiLanguage::chinese: return zh;
    case UiLanguage::english: return en;
    case UiLanguage::undecided: break;
  }
  const bool english = detect_ui_language();
  store_ui_language(english);
  return english ? en : zh;
}

std::string_view ui_language_code() { return pick_text("zh", "en"); }

}  // namespace qn
