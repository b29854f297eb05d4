#pragma once
// A blocking call whose result a download may stop waiting for. The call runs on a thread of
// its own; when `cancel` is set first, the caller goes on with nothing and the thread finishes
// on its own (the calls used here have their own time limits). Nothing also comes back when
// the call throws or no thread can be started; the caller tells these apart by `cancel`.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "download/download_state.hpp"

namespace qn::download {

template <class T>
std::optional<T> call_cancellable(DownloadState& state, std::chrono::milliseconds slice, std::function<T()> call) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable ready;
    bool finished = false;
    std::optional<T> value;
  };
  auto shared = std::make_shared<Shared>();
  try {
    std::thread([shared, call = std::move(call)] {
      std::optional<T> value;
      try {
        value.emplace(call());
      } catch (...) {
      }
      std::lock_guard lock(shared->mutex);
      shared->value = std::move(value);
      shared->finished = true;
      shared->ready.notify_all();
    }).detach();
  } catch (...) {
    return std::nullopt;
  }
  std::unique_lock lock(shared->mutex);
  while (!shared->finished) {
    if (state.cancel.load()) return std::nullopt;
    shared->ready.wait_for(lock, slice);
  }
  return std::move(shared->value);
}

}  // namespace qn::download
