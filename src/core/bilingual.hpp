#pragma once
// Bilingual texts: every user-visible text is a Chinese and English pair defined beside the
// code that uses it, and picked by the process-wide language at the moment it is needed.
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace qn {

struct Text {
  std::string_view zh;
  std::string_view en;
};

// The member of the current language; an undecided language is detected and cached first.
std::string_view pick_text(std::string_view zh, std::string_view en);

inline std::string_view pick(const Text& text) { return pick_text(text.zh, text.en); }

// A pair of format templates with the same placeholders: picked first, filled afterwards.
// The templates are our own constants; outside text only ever arrives as an argument.
template <class... Args>
std::string pick_format(const Text& templates, Args&&... args) {
  return fmt::format(fmt::runtime(pick(templates)), std::forward<Args>(args)...);
}

}  // namespace qn
