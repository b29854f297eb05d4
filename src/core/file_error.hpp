#pragma once
// The error record of a failed operation on a package or cache file.
#include <string>
#include <system_error>

#include "core/cmd_error.hpp"

namespace qn {

// IO_ERROR "File operation failed", the system's text of the failure as hint
// ("<message> (os error N)").
CmdError file_error(const std::error_code& failure);

// The same with a failure that is already a text.
CmdError file_error(std::string failure_text);

}  // namespace qn
