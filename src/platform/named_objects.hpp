#pragma once
// Named mutexes and the single-instance guard with its argument hand-over.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qn::platform {

// A named mutex in the user's session namespace. Holding the object holds the name;
// it is released when the object is destroyed or the process ends (also by a crash).
class NamedMutex {
 public:
  NamedMutex(NamedMutex&&) noexcept;
  NamedMutex& operator=(NamedMutex&&) noexcept;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  ~NamedMutex();

  explicit NamedMutex(int fd) : fd_(fd) {}

 private:
  int fd_ = -1;
};

enum class MutexOutcome { created, already_exists };

struct OpenedMutex {
  MutexOutcome outcome = MutexOutcome::created;
  // Held only when created.
  std::unique_ptr<NamedMutex> mutex;
};

// Creates the named mutex, or learns that another process holds it (CreateMutexW with
// ERROR_ALREADY_EXISTS). The error is a failure text.
std::expected<OpenedMutex, std::string> open_named_mutex(std::string_view name);

// What a second start hands to the first.
struct SecondStart {
  std::vector<std::string> args;
  std::string cwd;
};

using SecondStartCallback = std::function<void(SecondStart)>;

enum class InstanceRole {
  primary,          // this process holds the instance; the guard listens for hand-overs
  handed_over,      // another instance took our arguments: exit
  nobody_listening  // the name is held, but nobody takes hand-overs (a headless run holds it)
};

// The guard of the first instance; destroying it ends the listening.
class SingleInstanceGuard {
 public:
  virtual ~SingleInstanceGuard() = default;
};

struct SingleInstanceResult {
  InstanceRole role = InstanceRole::primary;
  std::unique_ptr<SingleInstanceGuard> guard;  // set for primary only
};

// The single-instance facility keyed by `app_id`, holding the named mutex `mutex_name`.
// A primary instance runs `on_second_start` on a listener thread for every hand-over of a
// process of the same user; a secondary sends `self` and reports handed_over.
std::expected<SingleInstanceResult, std::string> acquire_single_instance(
    std::string_view app_id, std::string_view mutex_name, const SecondStart& self,
    SecondStartCallback on_second_start);

}  // namespace qn::platform
