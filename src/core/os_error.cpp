#include "core/os_error.hpp"

#include <fmt/format.h>

namespace qn {

std::string os_error_text(const std::error_code& error) {
  return fmt::format("{} (os error {})", error.message(), error.value());
}

}  // namespace qn
