#pragma once
// The working folder and some environment variables belong to the whole test process: a test
// that changes them keeps one of these, so the next test finds them as they were.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qn::test {

class SavedProcessState {
 public:
  explicit SavedProcessState(std::vector<std::string> variables) {
    std::error_code error;
    folder_ = std::filesystem::current_path(error);
    for (auto& name : variables) {
      const char* value = ::getenv(name.c_str());
      variables_.emplace_back(std::move(name), value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~SavedProcessState() {
    std::error_code error;
    if (!folder_.empty()) std::filesystem::current_path(folder_, error);
    for (const auto& [name, value] : variables_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  SavedProcessState(const SavedProcessState&) = delete;
  SavedProcessState& operator=(const SavedProcessState&) = delete;

 private:
  std::filesystem::path folder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> variables_;
};

}  // namespace qn::test
