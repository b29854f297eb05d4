#pragma once
// The error record of a failed operation on a package or cache file.
#include <expected>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include "core/cmd_error.hpp"

namespace qn {

// IO_ERROR "File operation failed", the system's text of the failure as hint
// ("<message> (os error N)").
CmdError file_error(const std::error_code& failure);

// The same with a failure that is already a text.
CmdError file_error(std::string failure_text);

// A file operation's result with its failure worded by file_error.
template <class T>
Result<T> or_file_error(std::expected<T, std::error_code> result) {
  if (!result) return std::unexpected(file_error(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

}  // namespace qn
