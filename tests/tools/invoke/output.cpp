/*
 * Serialises JSON to one line, replacing invalid UTF-8 instead of throwing, and writes it under a
 * process-wide lock.
 */
#include "invoke/output.hpp"

#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/console.hpp"

namespace qn::invoke {

void print_line(const nlohmann::ordered_json& line) {
  static std::mutex mutex;
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard lock(mutex);
  platform::write_stdout(text);
}

}  // namespace qn::invoke
