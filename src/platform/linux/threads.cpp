#include "platform/threads.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>

#include <fmt/format.h>

namespace qn::platform {
namespace {

void* run_body(void* arg) {
  auto* body = static_cast<std::function<void()>*>(arg);
  try {
    (*body)();
  } catch (...) {
    // The caller's body reports its own failures; nothing may escape a thread.
  }
  return nullptr;
}

}  // namespace

std::expected<void, std::string> run_joined_with_stack(std::size_t stack_bytes, std::function<void()> body) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) {
    return std::unexpected(fmt::format("pthread_attr_init: {}", std::strerror(error)));
  }
  struct AttrGuard {
    pthread_attr_t* attributes;
    ~AttrGuard() { pthread_attr_destroy(attributes); }
  } guard{&attributes};
  if (int error = pthread_attr_setstacksize(&attributes, stack_bytes); error != 0) {
    return std::unexpected(fmt::format("pthread_attr_setstacksize: {}", std::strerror(error)));
  }
  pthread_t thread;
  if (int error = pthread_create(&thread, &attributes, run_body, &body); error != 0) {
    return std::unexpected(fmt::format("pthread_create: {}", std::strerror(error)));
  }
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace qn::platform
