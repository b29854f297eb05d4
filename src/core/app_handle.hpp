#pragma once
// The application handle: the shell, the managed states and the command handler, reached by
// every command and background thread. It lives until the process ends.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/shell_port.hpp"

namespace qn {

class App;

// Delivers a command's answer: ok with the result, or not ok with the rejection value. The
// value is written as it stands (result records keep their declared order).
using ReplySink = std::function<void(bool ok, nlohmann::ordered_json value)>;

// The handler of every command of the web interface. The arguments are a JSON object, or a
// binary value when the page sent raw bytes. False means the name is not one of ours: the
// shell then rejects the call itself ("Command {} not found").
using CommandHandler =
    std::function<bool(App& app, std::string command, nlohmann::json args, ReplySink reply)>;

class App {
 public:
  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The shell is attached once, while the application is built.
  void attach_shell(std::unique_ptr<Shell> shell) { shell_ = std::move(shell); }
  Shell* shell() const { return shell_.get(); }

  // Registers a managed state; one of each type.
  template <class T>
  void manage(std::shared_ptr<T> state) {
    std::lock_guard lock(mutex_);
    states_[std::type_index(typeid(T))] = std::move(state);
  }

  // The managed state of that type, or null when none is managed.
  template <class T>
  T* state() const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  void set_command_handler(CommandHandler handler) { handler_ = std::move(handler); }
  const CommandHandler& command_handler() const { return handler_; }

  // The process's arguments without the program path.
  void set_args(std::vector<std::string> args) { args_ = std::move(args); }
  const std::vector<std::string>& args() const { return args_; }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
  std::unique_ptr<Shell> shell_;
  CommandHandler handler_;
  std::vector<std::string> args_;
};

}  // namespace qn
