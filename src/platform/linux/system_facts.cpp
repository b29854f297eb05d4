#include "platform/system_facts.hpp"

#include <sys/utsname.h>

#include <string>

#include "platform/env.hpp"
#include "sim_store.hpp"

namespace qn::platform {

std::optional<std::uint16_t> native_machine() {
  if (sim::root()) {
    auto cpu = sim::machine_fact("cpu");
    if (!cpu || !cpu->is_string()) return std::nullopt;
    const auto name = cpu->get<std::string>();
    if (name == "x64") return k_machine_amd64;
    if (name == "arm64") return k_machine_arm64;
    return std::nullopt;
  }
  utsname facts{};
  if (::uname(&facts) != 0) return std::nullopt;
  const std::string machine = facts.machine;
  if (machine == "x86_64") return k_machine_amd64;
  if (machine == "aarch64") return k_machine_arm64;
  return std::nullopt;
}

bool is_user_an_admin() {
  // Never the real uid: developers and CI run as root, and the rights that matter are the
  // simulated Windows user's.
  if (get_env("QNSIM_ELEVATED") == "1") return true;
  auto admin = sim::machine_fact("admin");
  return admin && admin->is_boolean() && admin->get<bool>();
}

}  // namespace qn::platform
