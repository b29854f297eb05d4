#pragma once
// The start-up options of a command line, as every kind of run reads them.
#include <optional>
#include <string>

namespace qn {

struct StartupOptions {
  bool auto_update = false;
  std::optional<std::string> resume;
  std::optional<std::string> pkg_dir;
  std::optional<std::string> data_dir;
  std::optional<std::string> local_msix;
};

}  // namespace qn
