#include "platform/os_error.hpp"

#include <fmt/format.h>

namespace qn::platform {

std::string os_error_text(int code) { return os_error_text(std::error_code(code, std::system_category())); }

std::string os_error_text(const std::error_code& error) {
  return fmt::format("{} (os error {})", error.message(), error.value());
}

}  // namespace qn::platform
