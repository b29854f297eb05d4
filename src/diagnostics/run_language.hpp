#pragma once
// The language of one check run: decided once when the run starts, so that every text of the
// run, also those made on its threads, speaks the same language.
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/bilingual.hpp"

namespace qn::diagnostics {

struct RunLanguage {
  bool english = true;

  // The process language, decided now when it is still undecided.
  static RunLanguage current();

  std::string_view text(const Text& pair) const { return english ? pair.en : pair.zh; }

  // The templates are our own constants; outside text only ever arrives as an argument.
  template <class... Args>
  std::string format(const Text& templates, Args&&... args) const {
    return fmt::format(fmt::runtime(text(templates)), std::forward<Args>(args)...);
  }
};

}  // namespace qn::diagnostics
