#include "request_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace qn::world {
namespace {

constexpr size_t k_records_kept = 20000;

}  // namespace

nlohmann::ordered_json RequestRecord::to_json() const {
  return {{"host", host},     {"sni", sni},         {"method", method}, {"target", target}, {"endpoint", endpoint},
          {"status", status}, {"headers", headers}, {"body", body},     {"t_ms", t_ms}};
}

void RequestLog::add(RequestRecord record) {
  std::lock_guard lock(mutex_);
  if (file_) {
    const std::string line = record.to_json().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const int fd = ::open(file_->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // One write per line, so a reader never sees half a record.
      [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
      ::close(fd);
    }
  }
  if (records_.size() >= k_records_kept) records_.erase(records_.begin());
  records_.push_back(std::move(record));
}

std::vector<RequestRecord> RequestLog::all() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

}  // namespace qn::world
