#pragma once
// A fresh simulated Windows machine for a test, laid out by the real winsim program.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace qn::test {

class SimMachine {
 public:
  SimMachine();

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path local_app_data() const;

  // Runs `winsim --root ROOT args...` and fails the test when it fails.
  void winsim(const std::vector<std::string>& args) const;
  void set_fact(const std::string& key, const std::string& value) const { winsim({"set", key, value}); }

  // The environment of a process of the simulated user (QNSIM_ROOT, SystemRoot, LOCALAPPDATA, ...).
  std::map<std::string, std::string> env() const;
  // Puts the same environment into this test process, as the machine's own user, not elevated.
  void enter() const;

 private:
  TempDir dir_;
  std::filesystem::path root_;
};

}  // namespace qn::test
