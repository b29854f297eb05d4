#pragma once
// A value built once per process on first use. Concurrent first users wait for the one build;
// a failed build is kept, and every later use receives a copy of its error.
#include <functional>
#include <memory>
#include <mutex>

#include "core/cmd_error.hpp"

namespace qn::net {

template <class T>
class BuildOnce {
 public:
  Result<T*> get(const std::function<Result<std::unique_ptr<T>>()>& build) {
    std::call_once(once_, [&] {
      try {
        built_ = build();
      } catch (...) {
        built_ = std::unexpected(CmdError{"INTERNAL", "Internal error", "building a shared value failed"});
      }
    });
    if (!built_) return std::unexpected(built_.error());
    return built_->get();
  }

 private:
  std::once_flag once_;
  Result<std::unique_ptr<T>> built_ = std::unexpected(CmdError{});
};

}  // namespace qn::net
