#include "core/system_program.hpp"

#include <stdlib.h>

#include <functional>

#include <gtest/gtest.h>

#include "support/saved_process_state.hpp"
#include "support/sim_machine.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;

const fs::path k_sc = fs::path("System32") / "sc.exe";

TEST(ResolveSystemProgram, IsTheCopyUnderSystemRoot) {
  test::SimMachine m;
  m.enter();
  auto path = resolve_system_program(k_sc);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, m.root() / "Windows" / "System32" / "sc.exe");
}

TEST(ResolveSystemProgram, AnUnusableCopyFallsBackToAbsolutePathEntriesOnly) {
  const test::SavedProcessState saved({"PATH"});
  test::SimMachine m;
  m.enter();
  const fs::path exe = m.root() / "Windows" / "System32" / "sc.exe";
  const fs::path aside = m.root() / "sc.real";
  fs::rename(exe, aside);
  test::TempDir dir;
  fs::create_directory(dir / "relative");
  fs::copy_file(aside, dir / "relative" / "sc.exe");
  fs::copy_file(aside, dir / "sc.exe");
  fs::current_path(dir.path());

  const std::pair<std::string, std::function<void()>> cases[] = {
      {"missing", [] {}},
      {"a folder", [&] { fs::create_directory(exe); }},
      {"a link", [&] { fs::create_symlink(aside, exe); }},
  };
  for (const auto& [what, make] : cases) {
    fs::remove(exe);
    make();
    ::setenv("PATH", "relative:.::/usr/bin", 1);
    EXPECT_FALSE(resolve_system_program(k_sc)) << what << ": the current folder is never searched";
    ::setenv("PATH", ("relative:" + dir.path().string()).c_str(), 1);
    EXPECT_EQ(resolve_system_program(k_sc), dir.path() / "sc.exe") << what;
  }
}

TEST(ResolveSystemProgram, ARelativeSystemRootIsNotUsed) {
  const test::SavedProcessState saved({"PATH", "SystemRoot"});
  test::SimMachine m;
  m.enter();
  fs::current_path(m.root());
  ::setenv("SystemRoot", "Windows", 1);
  ::setenv("PATH", "/usr/bin:/bin", 1);
  EXPECT_FALSE(resolve_system_program(k_sc));
}

}  // namespace
}  // namespace qn
