#pragma once
// Work for the window's thread: the thread that runs the GTK loop owns every widget.
#include <functional>
#include <thread>

namespace qn::shell {

class UiThread {
 public:
  // The calling thread becomes the window's thread.
  UiThread() : id_(std::this_thread::get_id()) {}

  bool is_current() const { return std::this_thread::get_id() == id_; }

  // On the window's thread the task runs at once, so that what follows sees its effect;
  // from any other thread it is queued to the loop.
  void run(std::function<void()> task) const;

 private:
  std::thread::id id_;
};

}  // namespace qn::shell
