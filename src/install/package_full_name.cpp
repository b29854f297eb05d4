#include "install/package_full_name.hpp"

#include <vector>

#include "core/text_util.hpp"
#include "install/manifest_reader.hpp"
#include "install/served_package.hpp"

namespace qn::install {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const auto at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::optional<std::string> parse_package_full_name(std::string_view text) {
  const auto pieces = split(trim_ws(text), '_');
  if (pieces.size() != 5) return std::nullopt;
  if (!equals_ascii_ci(pieces[0], k_package_name) || !equals_ascii_ci(pieces[4], k_package_publisher_id)) {
    return std::nullopt;
  }
  const std::string_view version = trim_ws(pieces[1]);
  if (!is_dotted_version(version)) return std::nullopt;
  return std::string(version);
}

}  // namespace qn::install
