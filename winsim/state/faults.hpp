#pragma once
// Failures a test asks a stand-in to report: `faults.json` maps a call kind (a script's name
// in the PowerShell stand-in's table, or "sc-config") to how many of its next calls fail and
// how.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace winsim {

struct Fault {
  std::string text;     // the failure text; empty for the stand-in's default
  std::string hresult;  // an HRESULT (PowerShell) or Windows error code (sc.exe); may be empty
};

// Arms `count` failures of the kind (0 disarms it).
std::expected<void, std::string> set_fault(const std::filesystem::path& machine, std::string_view kind,
                                           unsigned count, std::string_view text, std::string_view hresult);

// Takes one armed failure of the kind, if any is left.
std::expected<std::optional<Fault>, std::string> take_fault(const std::filesystem::path& machine,
                                                            std::string_view kind);

}  // namespace winsim
