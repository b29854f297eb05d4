#pragma once
// Real child processes for tests: run to the end with both pipes captured, or start in the
// background and wait later. Every wait is bounded.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qn::test {

struct ProcessResult {
  int exit_code = -1;  // -1 when killed after the time limit or by a signal
  std::string out;
  std::string err;
  // With `out_writes_kept`: each write the child made to standard output, in order.
  std::vector<std::string> out_writes;
};

struct ProcessRecipe {
  std::vector<std::string> argv;  // argv[0] is the program path
  std::map<std::string, std::string> env_set;
  std::vector<std::string> env_unset;
  std::optional<std::string> cwd;
  std::string input;
  std::chrono::milliseconds limit{30000};
  // Standard output becomes a packet socket, which keeps the boundary of every write.
  bool out_writes_kept = false;
};

ProcessResult run_process(const ProcessRecipe& recipe);

// A child started in the background; the destructor kills it if it still runs.
class BackgroundProcess {
 public:
  explicit BackgroundProcess(const ProcessRecipe& recipe);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // Waits for the end within the limit; the pipes are read to the end.
  ProcessResult wait(std::chrono::milliseconds limit);
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool out_writes_kept_ = false;
  bool done_ = false;
};

}  // namespace qn::test
