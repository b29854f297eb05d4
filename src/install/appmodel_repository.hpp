#pragma once
// The per-user app model repository: the registry's list of packages registered for the
// account, read without starting PowerShell.
#include <string>

namespace qn::install {

struct RepositoryScan {
  enum class Kind { newest, absent, undetermined };
  Kind kind = Kind::undetermined;
  std::string version;  // the newest registered version, when kind is newest

  bool operator==(const RepositoryScan&) const = default;
};

RepositoryScan scan_appmodel_repository();

}  // namespace qn::install
