#pragma once
// coreutils' sha256sum run over a folder's SHA256SUMS.txt, as a user on the other computer
// would check an offline bundle.
#include <filesystem>

#include "support/process.hpp"

namespace qn::test {

inline ProcessResult check_sha256_sums(const std::filesystem::path& folder) {
  ProcessRecipe check;
  check.argv = {"/usr/bin/sha256sum", "--strict", "-c", "SHA256SUMS.txt"};
  check.cwd = folder.string();
  return run_process(check);
}

}  // namespace qn::test
