#include "state/machine_fonts.hpp"

#include <fstream>

#include <fmt/format.h>

namespace winsim {
namespace {

namespace fs = std::filesystem;

struct FontStandIn {
  const char* windows_family;
  const char* local_family;
};

// Windows has these families; a page that names them here would otherwise send fontconfig
// through its whole fallback search for every weight and size it uses, which kept a first
// paint of the wizard waiting for hundreds of milliseconds.
constexpr FontStandIn k_font_stand_ins[] = {
    {"Segoe UI Variable Text", "DejaVu Sans"},
    {"Segoe UI Variable Display", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
    {"Segoe UI Web (West European)", "DejaVu Sans"},
    {"Microsoft YaHei UI", "Noto Sans CJK SC"},
    {"Consolas", "DejaVu Sans Mono"},
};

std::string fonts_config_text() {
  std::string text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n";
  for (const auto& font : k_font_stand_ins) {
    text += fmt::format("  <alias binding=\"same\"><family>{}</family><accept><family>{}</family></accept></alias>\n",
                        font.windows_family, font.local_family);
  }
  return text + "</fontconfig>\n";
}

}  // namespace

fs::path fonts_config_path(const fs::path& machine) { return machine / "Windows" / "Fonts" / "fonts.conf"; }

std::expected<void, std::string> write_machine_fonts(const fs::path& machine) {
  const fs::path path = fonts_config_path(machine);
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return std::unexpected(fmt::format("cannot create {}: {}", path.parent_path().string(), error.message()));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << fonts_config_text();
  if (!out.flush()) return std::unexpected(fmt::format("cannot write {}", path.string()));
  return {};
}

}  // namespace winsim
