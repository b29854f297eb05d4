#include "core/process_error_detail.hpp"

#include "core/text_util.hpp"
#include "core/utf8.hpp"

namespace qn {

std::string process_error_detail(const platform::ProcessOutput& output, std::size_t max_chars) {
  const std::string error_text = from_utf8_lossy(output.stderr_bytes);
  const std::string text = trim_ws(error_text).empty() ? from_utf8_lossy(output.stdout_bytes) : error_text;
  return std::string(utf8_prefix(trim_ws(text), max_chars));
}

}  // namespace qn
