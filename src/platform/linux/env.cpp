#include "platform/env.hpp"

#include <unistd.h>

#include <cstdlib>

#include "sim_store.hpp"

namespace qn::platform {

std::optional<std::string> get_env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

namespace {
std::string simulated_user_name() {
  if (auto user = get_env("QNSIM_USER"); user && !user->empty()) return *user;
  if (auto fact = sim::machine_fact("user"); fact && fact->is_string()) return fact->get<std::string>();
  return "user";
}

}  // namespace

std::expected<std::filesystem::path, std::string> local_app_data_folder() {
  // On the simulated machine the profile lives inside the machine folder, so that each
  // simulated user has a folder of its own.
  if (auto machine = sim::root()) {
    return *machine / "Users" / simulated_user_name() / "AppData" / "Local";
  }
  if (auto xdg = get_env("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
    return std::filesystem::path(*xdg);
  }
  if (auto home = get_env("HOME"); home && !home->empty() && home->front() == '/') {
    return std::filesystem::path(*home) / ".local" / "share";
  }
  return std::unexpected(std::string("The local application data folder is unknown: neither XDG_DATA_HOME nor HOME is set"));
}

std::string current_directory() {
  std::error_code error;
  auto path = std::filesystem::current_path(error);
  return error ? std::string() : path.string();
}

unsigned long current_process_id() { return static_cast<unsigned long>(::getpid()); }

}  // namespace qn::platform
