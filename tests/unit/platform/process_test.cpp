#include "platform/process.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/bounded_wait.hpp"
#include "support/saved_process_state.hpp"
#include "support/temp_dir.hpp"

namespace qn::platform {
namespace {

namespace fs = std::filesystem;

ProcessOutput run_ok(const ProcessLaunch& launch) {
  auto output = run_and_capture(launch);
  EXPECT_TRUE(output.has_value()) << (output ? "" : output.error().text);
  return output ? *output : ProcessOutput{};
}

ProcessLaunch shell(std::string command, std::vector<std::string> extra = {}) {
  ProcessLaunch launch{"/bin/sh", {"-c", std::move(command), "sh"}, {}};
  launch.args.insert(launch.args.end(), extra.begin(), extra.end());
  return launch;
}

bool wait_for_file(const fs::path& path) {
  for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return fs::exists(path);
}

TEST(RunAndCapture, ReportsExitCodeAndBothOutputs) {
  auto output = run_ok(shell("printf 'to out'; printf 'to err' >&2; exit 3"));
  EXPECT_EQ(output.status, 3);
  EXPECT_EQ(output.stdout_bytes, "to out");
  EXPECT_EQ(output.stderr_bytes, "to err");
}

TEST(RunAndCapture, ChildKilledBySignalReportsItsNumberAbove128) {
  EXPECT_EQ(run_ok(shell("kill -9 $$")).status, 128 + 9);
}

// A child that fills standard error before it writes anything to standard output stalls for
// ever unless both pipes are read together.
TEST(RunAndCapture, ReadsBothPipesAtOnceWithoutStalling) {
  auto output = run_ok(shell("head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero; head -c 1000 /dev/zero >&2"));
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(output.stdout_bytes.size(), 2000000u);
  EXPECT_EQ(output.stderr_bytes.size(), 3001000u);
}

TEST(RunAndCapture, StandardInputIsEmpty) {
  auto output = run_ok(ProcessLaunch{"/bin/cat", {}, {}});
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(output.stdout_bytes, "");
}

TEST(RunAndCapture, ArgumentsArriveUnchanged) {
  auto output = run_ok(shell(R"(printf '[%s]\n' "$@")", {"a b", "\"q\"", "$HOME", "", "`x`", "line\nbreak", "’”"}));
  EXPECT_EQ(output.stdout_bytes, "[a b]\n[\"q\"]\n[$HOME]\n[]\n[`x`]\n[line\nbreak]\n[’”]\n");
}

TEST(RunAndCapture, RemovesVariablesInAnyLetterCaseAndKeepsTheRest) {
  ::setenv("PSModulePath", "/modules", 1);
  ::setenv("psmodulepath", "/modules-too", 1);
  ::setenv("QN_TEST_KEPT", "kept", 1);
  auto output = run_ok(ProcessLaunch{"/usr/bin/env", {}, {"PSModulePath"}});
  EXPECT_EQ(output.stdout_bytes.find("odulepath="), std::string::npos) << output.stdout_bytes;
  EXPECT_EQ(output.stdout_bytes.find("odulePath="), std::string::npos) << output.stdout_bytes;
  EXPECT_NE(output.stdout_bytes.find("QN_TEST_KEPT=kept\n"), std::string::npos);
}

// We ignore SIGPIPE ourselves; a child that inherited that would not stop when its reader goes.
TEST(RunAndCapture, ChildStartsWithDefaultSigpipe) {
  ::signal(SIGPIPE, SIG_IGN);
  auto output = run_ok(ProcessLaunch{"/bin/grep", {"SigIgn", "/proc/self/status"}, {}});
  const auto tab = output.stdout_bytes.find('\t');
  ASSERT_NE(tab, std::string::npos) << output.stdout_bytes;
  const unsigned long long ignored = std::stoull(output.stdout_bytes.substr(tab + 1), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << output.stdout_bytes;
}

TEST(RunAndCapture, FailureToStartIsAnErrorNotAnExitCode) {
  test::TempDir dir;
  test::write_file(dir / "not-runnable", "#!/bin/sh\n");
  fs::permissions(dir / "not-runnable", fs::perms::owner_read | fs::perms::owner_write);

  auto missing = run_and_capture(ProcessLaunch{dir / "missing", {}, {}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().os_code, ENOENT);
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");

  auto denied = run_and_capture(ProcessLaunch{dir / "not-runnable", {}, {}});
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().text, "Permission denied (os error 13)");
}

TEST(RunAndCapture, RefusesABareNameAndAnArgumentWithNul) {
  auto bare = run_and_capture(ProcessLaunch{"sh", {"-c", "exit 0"}, {}});
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().os_code, EINVAL);

  auto nul = run_and_capture(ProcessLaunch{"/bin/echo", {std::string("kept\0cut", 8)}, {}});
  ASSERT_FALSE(nul);
  EXPECT_NE(nul.error().text.find("NUL"), std::string::npos);
}

TEST(FindProgramOnPath, SearchesOnlyAbsoluteEntries) {
  const test::SavedProcessState saved({"PATH"});
  test::TempDir dir;
  for (const char* folder : {"relative", "absolute", "plain", "folder"}) fs::create_directories(dir / folder);
  const auto runnable = [](const fs::path& path) {
    test::write_file(path, "#!/bin/sh\n");
    fs::permissions(path, fs::perms::owner_all);
  };
  runnable(dir / "relative" / "tool");
  runnable(dir / "tool");  // the current folder
  runnable(dir / "absolute" / "tool");
  test::write_file(dir / "plain" / "tool", "not runnable");
  fs::create_directory(dir / "folder" / "tool");
  fs::current_path(dir.path());

  const std::string search = "relative:.::" + (dir / "plain").string() + ":" + (dir / "folder").string() + ":" +
                             (dir / "absolute").string();
  ::setenv("PATH", search.c_str(), 1);
  auto found = find_program_on_path("tool");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, dir / "absolute" / "tool");

  ::setenv("PATH", "relative:.:", 1);
  auto none = find_program_on_path("tool");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "No such file or directory (os error 2)");

  ::unsetenv("PATH");
  EXPECT_FALSE(find_program_on_path("tool"));
}

TEST(StartDetached, RunsTheProgramWithoutLeavingUsAChild) {
  test::TempDir dir;
  const fs::path marker = dir / "started";
  ASSERT_TRUE(start_detached(shell("echo \"$1\" > \"$2\"", {"hello", marker.string()})));
  ASSERT_TRUE(wait_for_file(marker));
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// A program that outlives us (the self-update's hand-over) must not hold our sockets or locks.
TEST(StartDetached, TheProgramInheritsNoDescriptorButTheStandardThree) {
  test::TempDir dir;
  const int inheritable = ::open("/dev/null", O_RDONLY);  // no close-on-exec
  ASSERT_GE(inheritable, 3);
  const fs::path listing = dir / "fds";
  // ls lists its own descriptors: the standard three and the one it reads the folder with.
  ASSERT_TRUE(start_detached(shell(R"(exec ls /proc/self/fd > "$1")", {listing.string()})));
  ::close(inheritable);
  ASSERT_TRUE(wait_for_file(listing));
  std::string listed;
  EXPECT_TRUE(test::wait_until_true([&] { return (listed = test::read_file(listing)).ends_with("\n3\n"); },
                                    std::chrono::seconds(5)));
  EXPECT_EQ(listed, "0\n1\n2\n3\n");
}

TEST(RunAndCapture, SetVariablesReplaceOursOfAnyLetterCase) {
  ::setenv("qn_test_replaced", "ours", 1);
  ProcessLaunch launch{"/usr/bin/env", {}, {}};
  launch.env_set = {{"QN_TEST_REPLACED", "theirs"}, {"QN_TEST_ADDED", "new"}};
  auto output = run_ok(launch);
  EXPECT_EQ(output.stdout_bytes.find("qn_test_replaced="), std::string::npos) << output.stdout_bytes;
  EXPECT_NE(output.stdout_bytes.find("QN_TEST_REPLACED=theirs\n"), std::string::npos);
  EXPECT_NE(output.stdout_bytes.find("QN_TEST_ADDED=new\n"), std::string::npos);
  ::unsetenv("qn_test_replaced");
}

TEST(StartDetached, ReportsAProgramThatCannotStart) {
  test::TempDir dir;
  auto started = start_detached(ProcessLaunch{dir / "missing", {}, {}});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().os_code, ENOENT);
}

TEST(OwnExecutablePath, IsTheFullPathOfThisProgram) {
  auto path = own_executable_path();
  ASSERT_TRUE(path) << path.error().text;
  EXPECT_TRUE(path->is_absolute());
  EXPECT_TRUE(fs::equivalent(*path, "/proc/self/exe"));
}

TEST(ExitStatusIs, ComparesTheLowByteThatAnExitStatusKeeps) {
  EXPECT_TRUE(exit_status_is(0, 0));
  EXPECT_FALSE(exit_status_is(1, 0));
  EXPECT_TRUE(exit_status_is(1223 & 0xFF, 1223));
  EXPECT_FALSE(exit_status_is(1, 1223));
  EXPECT_TRUE(exit_status_is(5, 5));
  EXPECT_TRUE(exit_status_is(1, 1280)) << "a code whose low byte is 0 arrives as 1";
  EXPECT_FALSE(exit_status_is(0, 1280));

  auto child = run_and_capture(shell("exit 199"));
  ASSERT_TRUE(child);
  EXPECT_TRUE(exit_status_is(child->status, 1223));
}

}  // namespace
}  // namespace qn::platform
