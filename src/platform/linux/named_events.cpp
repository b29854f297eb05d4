#include "platform/named_events.hpp"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "session_namespace.hpp"

namespace qn::platform {
namespace {

// A POSIX named semaphore stands in for the event: set while its count is above zero. Waiting
// takes one count and gives it straight back, so the event stays set for every other waiter.
// The name is hashed: event names may hold any character and be longer than a semaphore's.
std::string semaphore_name(std::string_view name) {
  return fmt::format("/{}.event.{:016x}", session_namespace(), std::hash<std::string_view>{}(name));
}

std::string errno_text(std::string_view what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

class SemaphoreEvent final : public NamedEvent {
 public:
  SemaphoreEvent(sem_t* semaphore, std::string unlink_name) : sem_(semaphore), unlink_name_(std::move(unlink_name)) {}
  ~SemaphoreEvent() override {
    ::sem_close(sem_);
    if (!unlink_name_.empty()) ::sem_unlink(unlink_name_.c_str());
  }
  SemaphoreEvent(const SemaphoreEvent&) = delete;
  SemaphoreEvent& operator=(const SemaphoreEvent&) = delete;

  std::expected<void, std::string> set() override {
    if (is_set()) return {};
    if (::sem_post(sem_) != 0) return std::unexpected(errno_text("SetEvent"));
    return {};
  }

  bool is_set() override {
    int value = 0;
    return ::sem_getvalue(sem_, &value) == 0 && value > 0;
  }

  bool wait_for(std::chrono::milliseconds limit) override {
    timespec deadline{};
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    const auto total_ns = deadline.tv_nsec + std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count();
    deadline.tv_sec += static_cast<time_t>(total_ns / 1'000'000'000);
    deadline.tv_nsec = static_cast<long>(total_ns % 1'000'000'000);
    int result = 0;
    do {
      result = ::sem_timedwait(sem_, &deadline);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return false;
    ::sem_post(sem_);
    return true;
  }

 private:
  sem_t* sem_;
  std::string unlink_name_;  // the creator's: the name goes with its object
};

}  // namespace

std::expected<std::unique_ptr<NamedEvent>, std::string> create_named_event(std::string_view name) {
  const std::string sem_name = semaphore_name(name);
  sem_t* semaphore = ::sem_open(sem_name.c_str(), O_CREAT | O_EXCL, S_IRUSR | S_IWUSR, 0);
  if (semaphore != SEM_FAILED) return std::make_unique<SemaphoreEvent>(semaphore, sem_name);
  if (errno != EEXIST) return std::unexpected(errno_text("CreateEvent"));
  semaphore = ::sem_open(sem_name.c_str(), 0);
  if (semaphore == SEM_FAILED) return std::unexpected(errno_text("CreateEvent"));
  return std::make_unique<SemaphoreEvent>(semaphore, std::string());
}

std::expected<std::unique_ptr<NamedEvent>, std::string> open_named_event(std::string_view name) {
  sem_t* semaphore = ::sem_open(semaphore_name(name).c_str(), 0);
  if (semaphore == SEM_FAILED) return std::unexpected(errno_text("OpenEvent"));
  return std::make_unique<SemaphoreEvent>(semaphore, std::string());
}

}  // namespace qn::platform
