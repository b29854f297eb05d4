#include "startup/help_text.hpp"

#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#ifndef QN_MAKER_SITE
#define QN_MAKER_SITE "https://quillon.invalid"
#endif

namespace qn::startup {
namespace {

using Row = std::pair<std::string_view, std::string_view>;

constexpr std::array k_usage = {
    Row{"  quillon-installer.exe", "Launch graphical installer wizard"},
    Row{"  quillon-installer.exe --check [--json]", "Compare installed and latest versions"},
    Row{"  quillon-installer.exe --download-only", "Download, verify, and keep the official MSIX without installing"},
    Row{"  quillon-installer.exe --install --silent", "Headless download, 4-step verify, and install/update"},
};

constexpr std::array k_options = {
    Row{"  --diagnose [--json]", "Check network, deployment and signature components"},
    Row{"  --export-offline", "Save MSIX, license and SHA-256 list together"},
    Row{"  --arch=x64|arm64", "Target for download/export only"},
    Row{"  --scope=user|machine", "User by default. Machine provisioning requires explicit scope"},
    Row{"  --no-update-check", "Skip startup or silent version comparison"},
    Row{"  --json", "Print one machine-readable result with exit_code"},
    Row{"  --log-file=<PATH>", "Append a redacted JSON Lines result (.log or .jsonl)"},
    Row{"  --force-close", "Close running Quillon automatically during --silent update"},
    Row{"  --local-msix=<PATH>", "Verify and install a local .msix file"},
    Row{"  --pkg-dir=<DIR>", "Override download cache directory"},
    Row{"  -V, --version", "Print installer version"},
    Row{"  -h, --help", "Print this help message"},
};

constexpr std::array k_exit_codes = {
    Row{"  0", "Completed or confirmed up to date"},
    Row{"  1", "Error or unconfirmed version (see %LOCALAPPDATA%\\org.vemnu.quillon-installer\\installer.log)"},
    Row{"  2", "User or administrator action required (e.g. Quillon running or UAC needed)"},
    Row{"  10", "Update available or Quillon not installed (--check mode)"},
};

// Descriptions start at a fixed column; the gap is filled with blanks.
template <size_t N>
void append_block(std::string& out, std::string_view title, const std::array<Row, N>& rows, size_t column) {
  out += title;
  out += '\n';
  for (const auto& [left, description] : rows) {
    out += fmt::format("{:<{}}{}\n", left, column - 1, description);
  }
}

}  // namespace

std::string version_text() { return "quillon-installer 1.9.1\n"; }

std::string help_text() {
  std::string out = fmt::format("Quillon Desktop Installer v1.9.1 ({})\n\n", QN_MAKER_SITE);
  append_block(out, "Usage:", k_usage, 46);
  out += '\n';
  append_block(out, "Options:", k_options, 26);
  out += '\n';
  append_block(out, "Exit Codes:", k_exit_codes, 7);
  return out;
}

}  // namespace qn::startup
