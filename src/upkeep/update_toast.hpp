#pragma once
// The notification that a silent update was installed.
#include <optional>
#include <string>

namespace qn::upkeep {

inline constexpr std::string_view k_toast_notifier_id = "Ostrel.Pavik_7h3mwtk5r9fe1!App";

// The one-line toast document with the title and body of the current language.
std::string update_toast_document(const std::optional<std::string>& version);

// The PowerShell script that shows the document through the app's notifier, falling back to
// PowerShell's own.
std::string update_toast_script(const std::string& document);

}  // namespace qn::upkeep
