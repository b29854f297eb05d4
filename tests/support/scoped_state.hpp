#pragma once
// Process-wide state a test changes for its own run only: each is put back at the end of the
// scope, so that the next test (or the next round of --gtest_repeat) starts as the first did.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace qn::test {

// Works in another folder, then returns to the one before (a removed temporary folder never
// stays the process's working folder).
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedWorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(before_, ignored);
  }
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  std::filesystem::path before_;
};

// Keeps an environment variable's value (or its absence) and puts it back.
class ScopedVariable {
 public:
  explicit ScopedVariable(std::string name) : name_(std::move(name)) {
    if (const char* value = ::getenv(name_.c_str())) before_ = value;
  }
  ~ScopedVariable() {
    if (before_) {
      ::setenv(name_.c_str(), before_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> before_;
};

}  // namespace qn::test
