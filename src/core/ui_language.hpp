#pragma once
// The language the native side speaks, decided once per process.
#include <cstdint>
#include <string_view>

namespace qn {

enum class UiLanguage : std::uint8_t { undecided = 0, chinese = 1, english = 2 };

// The Windows display language of the current user: true for English, false for Chinese.
bool detect_ui_language();

// The language setting (`zh`, `en`, anything else counts as `auto`) as a decision.
bool resolve_language(std::string_view setting);

bool is_chinese_tag(std::string_view tag);

UiLanguage load_ui_language();
void store_ui_language(bool english);

// Tests only: the language undecided again, as at the start of the process.
void reset_ui_language_for_tests();

// The decided language as "zh" or "en" (deciding it first when needed).
std::string_view ui_language_code();

}  // namespace qn
