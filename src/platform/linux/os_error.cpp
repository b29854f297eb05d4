#include "platform/os_error.hpp"

#include <fmt/format.h>

#include "platform/file.hpp"

namespace qn::platform {

std::string os_error_text(int code) { return os_error_text(std::error_code(code, std::system_category())); }

std::string os_error_text(const std::error_code& error) {
  return fmt::format("{} (os error {})", error.message(), error.value());
}

std::string open_error_text(const std::error_code& error) {
  return is_not_regular_file(error) ? std::string("Not a regular file") : os_error_text(error);
}

}  // namespace qn::platform
