#include "core/file_error.hpp"

#include "core/bilingual.hpp"
#include "platform/os_error.hpp"

namespace qn {
namespace {

constexpr Text k_file_error_message{"文件操作失败", "File operation failed"};

}  // namespace

CmdError file_error(const std::error_code& failure) { return file_error(platform::os_error_text(failure)); }

CmdError file_error(std::string failure_text) {
  return CmdError{"IO_ERROR", std::string(pick(k_file_error_message)), std::move(failure_text)};
}

}  // namespace qn
