#include "core/links.hpp"

#include <string>

#include "core/bilingual.hpp"
#include "platform/shell_open.hpp"

namespace qn {
namespace {

constexpr Text k_bad_url_message{"仅允许打开 HTTPS 链接", "Only HTTPS URLs are allowed"};
constexpr Text k_open_failed_message{"无法打开系统浏览器", "Unable to open default browser"};
constexpr Text k_open_failed_hint{"ShellExecuteW code {}", "ShellExecuteW code {}"};

}  // namespace

Result<void> open_https_url(std::string_view url) {
  if (!url.starts_with("https://")) {
    return std::unexpected(CmdError{"BAD_URL", std::string(pick(k_bad_url_message)), std::string(url)});
  }
  const std::intptr_t code = platform::shell_open(url);
  if (code <= 32) {
    return std::unexpected(
        CmdError{"OPEN_URL_FAILED", std::string(pick(k_open_failed_message)), pick_format(k_open_failed_hint, code)});
  }
  return {};
}

}  // namespace qn
