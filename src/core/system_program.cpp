#include "core/system_program.hpp"

#include "platform/entry_facts.hpp"
#include "platform/env.hpp"

namespace qn {

namespace fs = std::filesystem;

std::expected<fs::path, platform::StartError> resolve_system_program(const fs::path& under_system_root) {
  const auto root = platform::get_env("SystemRoot");
  if (root && !root->empty() && fs::path(*root).is_absolute()) {
    const fs::path candidate = fs::path(*root) / under_system_root;
    const auto kind = platform::file_kind_no_follow(candidate);
    if (kind != platform::FileKind::missing && kind != platform::FileKind::directory &&
        kind != platform::FileKind::link) {
      return candidate;
    }
  }
  return platform::find_program_on_path(under_system_root.filename().string());
}

}  // namespace qn
