/*
 * Turns the process language code into the run's flag: "en" gives English, any other code Chinese.
 */
#include "diagnostics/run_language.hpp"

#include "core/ui_language.hpp"

namespace qn::diagnostics {

RunLanguage RunLanguage::current() { return RunLanguage{.english = ui_language_code() == "en"}; }

}  // namespace qn::diagnostics
