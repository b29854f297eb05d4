#include "sim_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/env.hpp"

namespace qn::platform::sim {
namespace {

namespace fs = std::filesystem;

std::string errno_text(std::string_view what, const fs::path& path) {
  return fmt::format("{} {}: {}", what, path.string(), std::strerror(errno));
}

// flock on a fresh descriptor, so that threads of one process exclude each other too.
class FileLock {
 public:
  FileLock(const fs::path& machine, int operation) {
    fd_ = ::open((machine / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      error_ = errno_text("cannot open lock", machine / ".lock");
      return;
    }
    while (::flock(fd_, operation) != 0) {
      if (errno != EINTR) {
        error_ = errno_text("cannot lock", machine / ".lock");
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

std::expected<nlohmann::json, std::string> read_unlocked(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT || !fs::exists(path)) return nlohmann::json::object();
    return std::unexpected(errno_text("cannot read", path));
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return nlohmann::json::object();
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) {
    return std::unexpected(fmt::format("simulated machine file {} is not a JSON object", path.string()));
  }
  return value;
}

std::expected<void, std::string> write_atomically(const fs::path& path, const std::string& text) {
  std::random_device seed;
  const fs::path temp = path.parent_path() / fmt::format(".{}.{:08x}.tmp", path.filename().string(), seed());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(errno_text("cannot create", temp));
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      auto error = errno_text("cannot write", temp);
      ::close(fd);
      ::unlink(temp.c_str());
      return std::unexpected(error);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    auto error = errno_text("cannot flush", temp);
    ::unlink(temp.c_str());
    return std::unexpected(error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    auto error = errno_text("cannot replace", path);
    ::unlink(temp.c_str());
    return std::unexpected(error);
  }
  return {};
}

}  // namespace

std::optional<fs::path> root() {
  auto value = get_env("QNSIM_ROOT");
  if (!value || value->empty()) return std::nullopt;
  return fs::path(*value);
}

std::expected<nlohmann::json, std::string> read_state(const fs::path& machine, std::string_view file) {
  FileLock lock(machine, LOCK_SH);
  if (!lock.error().empty()) return std::unexpected(lock.error());
  return read_unlocked(machine / file);
}

std::expected<void, std::string> update_state(const fs::path& machine, std::string_view file,
                                              const std::function<void(nlohmann::json&)>& change) {
  FileLock lock(machine, LOCK_EX);
  if (!lock.error().empty()) return std::unexpected(lock.error());
  auto state = read_unlocked(machine / file);
  if (!state) return std::unexpected(state.error());
  change(*state);
  return write_atomically(machine / file,
                          state->dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

std::expected<void, std::string> append_journal(const fs::path& machine, const nlohmann::json& entry) {
  FileLock lock(machine, LOCK_EX);
  if (!lock.error().empty()) return std::unexpected(lock.error());
  const fs::path path = machine / "journal.jsonl";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(errno_text("cannot open", path));
  const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  const ssize_t n = ::write(fd, line.data(), line.size());
  ::close(fd);
  if (n != static_cast<ssize_t>(line.size())) return std::unexpected(errno_text("cannot write", path));
  return {};
}

std::optional<nlohmann::json> machine_fact(std::string_view name) {
  auto machine = root();
  if (!machine) return std::nullopt;
  auto state = read_state(*machine, "machine.json");
  if (!state) return std::nullopt;
  auto it = state->find(name);
  if (it == state->end()) return std::nullopt;
  return *it;
}

std::string current_user() {
  auto machine = root();
  return machine ? user_of(*machine) : user_of({});
}

std::string user_of(const fs::path& machine) {
  if (auto user = get_env("QNSIM_USER"); user && !user->empty()) return *user;
  if (machine.empty()) return "user";
  auto state = read_state(machine, "machine.json");
  if (!state) return "user";
  auto fact = state->find("user");
  return fact != state->end() && fact->is_string() ? fact->get<std::string>() : "user";
}

}  // namespace qn::platform::sim
