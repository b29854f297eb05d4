#include "core/log_writer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/app_handle.hpp"
#include "core/run_paths.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// ----- formats -----

TEST(LogLineFormat, StampsElapsedSecondsRightAlignedWithOneDecimal) {
  const std::vector<std::pair<double, std::string>> cases{
      {0.0, "[    0.0s] [app] x"},     {0.04, "[    0.0s] [app] x"},    {1234.56, "[ 1234.6s] [app] x"},
      {59.96, "[   60.0s] [app] x"},   {99999.94, "[99999.9s] [app] x"}, {1234567.0, "[1234567.0s] [app] x"},
  };
  for (const auto& [seconds, expected] : cases) EXPECT_EQ(format_log_line(seconds, "[app] x"), expected) << seconds;
}

TEST(SessionHeaderFormat, NamesTimeProcessVersionArchitectureAndRights) {
  EXPECT_EQ(format_session_header(1700000000, 4242, "x86_64", false),
            "\n===== session unix=1700000000 pid=4242 v1.9.1 arch=x86_64 admin=false =====\n");
  EXPECT_EQ(format_session_header(0, 1, "aarch64", true),
            "\n===== session unix=0 pid=1 v1.9.1 arch=aarch64 admin=true =====\n");
}

// ----- the session text -----

TEST(SessionText, CutsOnceAtTheLimitToUnderTheKeptSizeAtALineStart) {
  std::string text;
  const std::string line(99, 'a');  // 100 bytes with its line feed
  for (int i = 0; i < 1999; ++i) append_session_line(text, line);
  ASSERT_EQ(text.size(), 199'900u);
  append_session_line(text, line);  // 199,999 bytes before the final line feed: kept
  EXPECT_EQ(text.size(), 200'000u);
  append_session_line(text, line);  // now 200,099: cut
  EXPECT_LT(text.size(), 150'000u);
  EXPECT_GT(text.size(), 149'800u);
  EXPECT_EQ(text.size() % 100, 0u) << "the cut falls on a line start";
}

TEST(SessionText, EmptiesWhenTheNewestLineAloneIsTooLong) {
  std::string text = "[    0.0s] short\n";
  append_session_line(text, std::string(200'000, 'x'));
  EXPECT_EQ(text, "");
}

// ----- reading a tail -----

TEST(ReadFileTail, StartsAtALineStartWhenCut) {
  test::TempDir dir;
  const auto path = dir / "log";
  write_file(path, "abc\ndef\n");
  const std::vector<std::pair<std::uint64_t, std::string>> cases{
      {100, "abc\ndef\n"}, {8, "abc\ndef\n"}, {7, "def\n"}, {4, "def\n"}, {3, ""}, {0, ""},
  };
  for (const auto& [count, expected] : cases) EXPECT_EQ(read_file_tail(path, count), expected) << count;

  write_file(path, "abcdef");
  EXPECT_EQ(read_file_tail(path, 3), "") << "no line start inside the tail";
}

TEST(ReadFileTail, ReplacesInvalidUtf8AndReportsAMissingFileAsNothing) {
  test::TempDir dir;
  write_file(dir / "log", "ok\n\xFF\xE2\x82 end\n");
  EXPECT_EQ(read_file_tail(dir / "log", 100), "ok\n\uFFFD\uFFFD end\n");
  EXPECT_EQ(read_file_tail(dir / "missing", 100), std::nullopt);
  EXPECT_EQ(read_file_tail(dir.path(), 100), std::nullopt) << "a folder is not a log";
}

// The writer never writes through a link, so whatever one planted as the log points to is not
// our log, and an elevated copy must not show it.
TEST(ReadFileTail, NeverReadsThroughALink) {
  test::TempDir dir;
  write_file(dir / "elsewhere", "not ours\n");
  std::filesystem::create_symlink(dir / "elsewhere", dir / "log");
  EXPECT_EQ(read_file_tail(dir / "log", 100), std::nullopt);
}

// ----- writing -----

class LogWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.enter();
    restart_log_clock_for_tests();
    app_.manage(std::make_shared<LogState>());
    app_.manage(std::make_shared<AppCtx>());
  }

  fs::path data_dir() const { return machine_.local_app_data() / "org.vemnu.quillon-installer"; }
  fs::path log_file() const { return data_dir() / "installer.log"; }
  std::string session_text() { return app_.state<LogState>()->snapshot(); }

  test::SimMachine machine_;
  App app_;
};

// A log file split around the one session header this process wrote: the older content
// before it and this process's lines after it.
struct SplitLog {
  std::string before;
  std::string after;
};

// The header carries the current time, our pid, the machine's CPU and no administrator rights.
std::optional<SplitLog> split_at_header(const std::string& file) {
  const std::size_t start = file.find("\n===== session ");
  if (start == std::string::npos) return std::nullopt;
  const std::size_t end = file.find('\n', start + 1);
  if (end == std::string::npos) return std::nullopt;
  const std::string header = file.substr(start, end + 1 - start);
  const std::regex pattern(
      fmt::format("\n===== session unix=[1-9][0-9]* pid={} v1\\.9\\.1 arch=x86_64 admin=false =====\n", ::getpid()));
  if (!std::regex_match(header, pattern)) return std::nullopt;
  const std::string after = file.substr(end + 1);
  if (after.find("===== session") != std::string::npos) return std::nullopt;
  return SplitLog{file.substr(0, start), after};
}

// The lines with their stamps replaced: a test that first cuts megabytes of old log cannot
// know how many tenths of a second that took (the stamps' own form is tested above).
std::string unstamped(const std::string& lines) {
  return std::regex_replace(lines, std::regex(R"((^|\n)\[ *[0-9]+\.[0-9]s\] )"), "$1[stamp] ");
}

TEST_F(LogWriter, FreshDataDirectoryGetsTheHeaderThenTheEntry) {
  write_log_line(app_, "[app] start");
  write_log_line(app_, "[app] next");

  const std::string file = read_file(log_file());
  auto split = split_at_header(file);
  ASSERT_TRUE(split) << file;
  EXPECT_EQ(split->before, "") << "the file begins with the empty line of the header";
  const std::string lines = split->after;
  EXPECT_TRUE(lines.starts_with("[    0.0s] [app] start\n")) << lines;
  EXPECT_TRUE(std::regex_match(lines, std::regex(R"(\[    0\.0s\] \[app\] start\n\[ +[0-9]+\.[0-9]s\] \[app\] next\n)")))
      << lines;
  EXPECT_EQ(session_text(), lines) << "memory holds the same lines, without the header";
}

TEST_F(LogWriter, AppendsASessionToAnExistingLog) {
  fs::create_directories(data_dir());
  write_file(log_file(), "\n===== session unix=1 pid=1 v1.9.1 arch=x86_64 admin=false =====\n[    0.0s] [app] old\n");
  const std::string before = read_file(log_file());
  write_log_line(app_, "[app] new");
  const std::string after = read_file(log_file());
  ASSERT_TRUE(after.starts_with(before));
  auto split = split_at_header(after.substr(before.size()));
  ASSERT_TRUE(split);
  EXPECT_EQ(split->before, "");
  EXPECT_EQ(unstamped(split->after), "[stamp] [app] new\n");
}

// Old content with lines of varying length and some bytes that are not UTF-8, which the cut
// must keep exactly.
std::string old_log_of(std::size_t size) {
  std::string content;
  for (int i = 0; content.size() < size; ++i) {
    content += fmt::format("[{:>7.1f}s] [download] old line {} {}\xFF\n", i / 10.0, i, std::string(i % 37, '.'));
  }
  content.resize(size);
  return content;
}

TEST_F(LogWriter, CutsALargeLogToItsRawTailAtALineStartOnce) {
  fs::create_directories(data_dir());
  const std::string old = old_log_of(2 * 1024 * 1024);
  write_file(log_file(), old);

  write_log_line(app_, "[app] start");
  auto split = split_at_header(read_file(log_file()));
  ASSERT_TRUE(split);
  EXPECT_LE(split->before.size(), 262'144u);
  const std::size_t first_line_start = old.find('\n', old.size() - 262'145) + 1;
  EXPECT_TRUE(split->before == old.substr(first_line_start)) << "the newest complete lines, byte for byte";
  EXPECT_EQ(unstamped(split->after), "[stamp] [app] start\n");

  // Later entries of the process only append, however large the file.
  write_file(log_file(), old);
  write_log_line(app_, "[app] next");
  const std::string text = session_text();
  const std::string newest = text.substr(text.find("\n") + 1);
  EXPECT_TRUE(newest.ends_with("] [app] next\n"));
  EXPECT_TRUE(read_file(log_file()) == old + newest);
}

TEST_F(LogWriter, CutsOnlyAboveOneMebibyte) {
  fs::create_directories(data_dir());
  const std::string old = old_log_of(1'048'576);
  write_file(log_file(), old);
  write_log_line(app_, "[app] start");
  EXPECT_TRUE(read_file(log_file()).starts_with(old));
}

TEST_F(LogWriter, CutsALogOfOneByteMoreThanOneMebibyte) {
  fs::create_directories(data_dir());
  write_file(log_file(), old_log_of(1'048'577));
  write_log_line(app_, "[app] start");
  EXPECT_LT(fs::file_size(log_file()), 262'144u + 200u);
  for (const auto& entry : fs::directory_iterator(data_dir())) {
    EXPECT_EQ(entry.path().filename(), "installer.log") << "no temporary file is left behind";
  }
}

TEST_F(LogWriter, KeepsMemoryBoundedAndStartingWithACompleteEntry) {
  std::size_t previous_size = 0;
  int cuts = 0;
  for (int i = 0; i < 2500; ++i) {
    std::string entry = fmt::format("[test] entry {:04} ", i);
    entry.resize(100, 'x');
    write_log_line(app_, entry);

    const std::string text = session_text();
    ASSERT_LE(text.size(), 200'000u) << i;
    ASSERT_TRUE(text.ends_with(entry + "\n"));
    if (text.size() < previous_size) {
      ++cuts;
      const std::string first = text.substr(0, text.find('\n'));
      ASSERT_EQ(first.size(), 111u) << first;
      ASSERT_TRUE(std::regex_match(first, std::regex(R"(\[ +[0-9]+\.[0-9]s\] \[test\] entry [0-9]{4} x+)"))) << first;
    }
    previous_size = text.size();
  }
  EXPECT_GE(cuts, 1);
  EXPECT_LE(cuts, 2) << "each cut lasts for many entries";
}

TEST_F(LogWriter, RedactsAddressesInBothCopies) {
  write_log_line(app_, "[download] GET https://user:pa55@cdn.example/pkg/Quillon-x64.msix?sig=s3cret#x failed\n"
                       "  retry (https://cdn.example/pkg?token=t0ken): timeout");
  const std::string expected =
      "[download] GET https://<REDACTED>/pkg/Quillon-x64.msix failed\n"
      "  retry (https://cdn.example/pkg): timeout\n";
  EXPECT_TRUE(session_text().ends_with(expected)) << session_text();
  EXPECT_TRUE(read_file(log_file()).ends_with(expected));
  for (const auto& secret : {"pa55", "s3cret", "t0ken"}) {
    EXPECT_EQ(read_file(log_file()).find(secret), std::string::npos) << secret;
  }
}

TEST_F(LogWriter, KeepsEntriesInMemoryWhenTheDataDirectoryCannotBeCreated) {
  fs::create_directories(data_dir().parent_path());
  write_file(data_dir(), "a file where the folder should be");
  write_log_line(app_, "[app] start");
  write_log_line(app_, "[app] exit");
  const std::string text = session_text();
  EXPECT_NE(text.find("] [app] start\n"), std::string::npos);
  EXPECT_NE(text.find("] [app] exit\n"), std::string::npos);
  EXPECT_EQ(read_file(data_dir()), "a file where the folder should be");
}

TEST_F(LogWriter, NeverWritesOrCutsThroughALinkedLog) {
  test::TempDir elsewhere;
  const auto target = elsewhere / "precious";
  const std::string precious = old_log_of(2 * 1024 * 1024);
  write_file(target, precious);
  fs::create_directories(data_dir());
  fs::create_symlink(target, log_file());

  write_log_line(app_, "[app] start");
  write_log_line(app_, "[app] next");
  EXPECT_TRUE(read_file(target) == precious) << "the link's target is untouched";
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(log_file())));
  EXPECT_NE(session_text().find("] [app] next\n"), std::string::npos);
}

TEST_F(LogWriter, DoesNotHangOnAPipeInPlaceOfTheLog) {
  fs::create_directories(data_dir());
  ASSERT_EQ(::mkfifo(log_file().c_str(), 0600), 0);
  write_log_line(app_, "[app] start");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(log_file())));
  EXPECT_NE(session_text().find("] [app] start\n"), std::string::npos);
}

TEST_F(LogWriter, ConcurrentWritersKeepEveryLineWholeWithOneHeader) {
  constexpr int k_threads = 8;
  constexpr int k_entries = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < k_threads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < k_entries; ++i) write_log_line(app_, fmt::format("[test] thread {} entry {} {}", t, i, std::string(60, 'z')));
    });
  }
  for (auto& thread : threads) thread.join();

  const std::regex line(R"(\[ +[0-9]+\.[0-9]s\] \[test\] thread [0-9] entry [0-9]+ z{60})");
  const auto count_lines = [&](const std::string& text) {
    int lines = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string one = text.substr(start, end - start);
      EXPECT_TRUE(std::regex_match(one, line)) << one;
      ++lines;
    }
    EXPECT_EQ(start, text.size());
    return lines;
  };
  EXPECT_EQ(count_lines(session_text()), k_threads * k_entries);

  // Threads that lose the race for the header may append before it: the header travels with
  // the winner's first line.
  auto split = split_at_header(read_file(log_file()));
  ASSERT_TRUE(split) << "exactly one header";
  EXPECT_EQ(count_lines(split->before) + count_lines(split->after), k_threads * k_entries) << "every line whole";
}

}  // namespace
}  // namespace qn
