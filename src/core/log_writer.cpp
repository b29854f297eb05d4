#include "core/log_writer.hpp"

#include <fstream>

#include "core/app.hpp"
#include "core/redaction.hpp"
#include "core/settings_store.hpp"

namespace qn {

std::optional<std::filesystem::path> installer_log_path(App& app) {
  auto dir = resolve_data_dir(app);
  if (!dir) return std::nullopt;
  return *dir / "installer.log";
}

void write_log_line(App& app, std::string_view entry) {
  const std::string line = redact_log_text(entry, false) + "\n";
  if (auto* state = app.state<LogState>()) {
    std::lock_guard lock(state->text_mutex);
    state->text += line;
  }
  if (auto path = installer_log_path(app)) {
    std::ofstream out(*path, std::ios::app | std::ios::binary);
    out << line;
  }
}

std::optional<std::string> read_file_tail(const std::filesystem::path&, std::uint64_t) { return std::nullopt; }

}  // namespace qn
