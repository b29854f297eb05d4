#include "session_namespace.hpp"

#include <unistd.h>

#include <filesystem>
#include <functional>

#include <fmt/format.h>

#include "sim_store.hpp"

namespace qn::platform {

// Named objects live in the user's session on Windows. Here the name carries the uid, and the
// simulated machine's folder when there is one, so that separate simulated machines (and tests
// running side by side) never see each other's objects.
std::string session_namespace() {
  std::string scope = "host";
  if (auto machine = sim::root()) {
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(*machine, error);
    scope = fmt::format("{:016x}", std::hash<std::string>{}(error ? machine->string() : canonical.string()));
  }
  return fmt::format("qn.{}.{}", ::getuid(), scope);
}

}  // namespace qn::platform
