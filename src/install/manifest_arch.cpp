#include "install/manifest_arch.hpp"

#include "core/text_util.hpp"

namespace qn::install {

bool arch_matches_manifest(std::string_view manifest_arch, std::string_view expected) {
  const std::string_view value = trim_ws(manifest_arch);
  if (value.empty() || equals_ascii_ci(value, "neutral")) return true;
  if (expected == "x64" || expected == "x86_64") return equals_ascii_ci(value, "x64");
  if (expected == "arm64" || expected == "aarch64") return equals_ascii_ci(value, "arm64");
  return false;
}

}  // namespace qn::install
