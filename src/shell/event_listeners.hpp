#pragma once
// Which events the page listens to: an event goes to the page only while a listener wants it.
// Written on the window's thread by the page's listen and unlisten calls, read by every emitter.
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace qn::shell {

class EventListeners {
 public:
  void add(std::string_view event) {
    std::lock_guard lock(mutex_);
    ++counts_[std::string(event)];
  }
  void remove(std::string_view event) {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(std::string(event));
    if (it != counts_.end() && --it->second <= 0) counts_.erase(it);
  }
  bool wanted(std::string_view event) const {
    std::lock_guard lock(mutex_);
    return counts_.contains(std::string(event));
  }
  // A new document starts with no listeners.
  void clear() {
    std::lock_guard lock(mutex_);
    counts_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, int> counts_;
};

}  // namespace qn::shell
