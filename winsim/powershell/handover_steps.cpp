#include "handover_steps.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "file_io.hpp"
#include "platform/ascii_case.hpp"
#include "platform/process.hpp"

extern "C" char** environ;

namespace winsim::powershell {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

milliseconds wait_from_env(const char* name, milliseconds fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (*end != '\0' || value < 0) return fallback;
  return milliseconds(value);
}

// A process is gone once it no longer exists or only its exit status is left (a zombie).
bool process_gone(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  std::ifstream stat(fmt::format("/proc/{}/stat", pid));
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Any live process of ours that runs from the file.
bool image_in_use(const fs::path& file) {
  std::error_code error;
  const fs::path target = fs::weakly_canonical(file, error);
  if (error) return false;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_error;
    const fs::path image = fs::read_symlink(entry.path() / "exe", link_error);
    if (!link_error && image == target && !process_gone(std::stoi(name))) return true;
  }
  return false;
}

std::string dotnet_failure(std::string_view method, int args, std::string_view text) {
  return fmt::format("Exception calling \"{}\" with \"{}\" argument(s): \"{}\"", method, args, text);
}

}  // namespace

milliseconds old_process_wait() { return wait_from_env("QNSIM_HANDOVER_EXIT_WAIT_MS", milliseconds(30000)); }
milliseconds ready_wait() { return wait_from_env("QNSIM_HANDOVER_READY_WAIT_MS", milliseconds(45000)); }

std::expected<std::string, std::string> file_hash_upper(const fs::path& file) {
  auto digest = qn::world::sha256_file(file);
  if (!digest) return std::unexpected(fmt::format("Get-FileHash : Cannot find path '{}' because it does not exist.", file.string()));
  return qn::platform::ascii_upper(*digest);
}

bool wait_for_process_end(pid_t pid, milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!process_gone(pid)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return true;
}

std::expected<void, std::string> replace_file(const fs::path& source, const fs::path& destination, const fs::path& backup) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(source, error)) || !fs::exists(fs::symlink_status(destination, error))) {
    return std::unexpected(dotnet_failure("Replace", 3, "Unable to find the specified file."));
  }
  if (image_in_use(destination)) {
    return std::unexpected(
        dotnet_failure("Replace", 3, "The process cannot access the file because it is being used by another process."));
  }
  // ReplaceFile gives the replacement the replaced file's attributes and security, so the new
  // copy may run wherever the old one could (here: its mode bits).
  const fs::perms kept = fs::status(destination, error).permissions();
  if (!error) fs::permissions(source, kept, error);
  if (error) return std::unexpected(dotnet_failure("Replace", 3, error.message()));
  fs::rename(destination, backup, error);
  if (error) return std::unexpected(dotnet_failure("Replace", 3, error.message()));
  fs::rename(source, destination, error);
  if (error) {
    std::error_code undo;
    fs::rename(backup, destination, undo);
    return std::unexpected(dotnet_failure("Replace", 3, error.message()));
  }
  return {};
}

bool WatchedProcess::has_exited() {
  int status = 0;
  const pid_t done = ::waitpid(pid, &status, WNOHANG);
  return done == pid || (done < 0 && errno == ECHILD);
}

std::expected<WatchedProcess, std::string> start_watched(const fs::path& program,
                                                         const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& [extra_name, value] : extra) replaced = replaced || qn::platform::equals_ascii_ci(name, extra_name);
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data());
  if (failed != 0) return std::unexpected(dotnet_failure("Start", 1, std::strerror(failed)));
  return WatchedProcess{pid};
}

std::expected<void, std::string> start_process(const fs::path& program, const std::vector<std::string>& args) {
  auto started = qn::platform::start_detached({.program = program, .args = args, .env_remove = {}, .env_set = {}});
  if (!started) return std::unexpected(fmt::format("Start-Process : This command cannot be run due to the error: {}", started.error().text));
  return {};
}

std::string new_guid_text() {
  std::random_device random;
  std::string text;
  for (int i = 0; i < 4; ++i) text += fmt::format("{:08x}", random());
  return text;
}

}  // namespace winsim::powershell
