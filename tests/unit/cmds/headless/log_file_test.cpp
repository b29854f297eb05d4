/*
 * Checks the log file option from argument to record: finding the value, judging the name, opening
 * the file and formatting a line. The opening test works on real files in a temporary folder, the
 * others on plain strings.
 */
#include "cmds/headless/log_file.hpp"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/temp_dir.hpp"

namespace qn::cmds {
namespace {

// Only the last name component counts, with both kinds of slash as separators and letter case
// ignored. "out.log.txt" fails because its last extension is .txt.
TEST(CliLogFile, NameRule) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", false},
      {"out.log", true},
      {"OUT.LOG", true},
      {"run.JsonL", true},
      {"C:\\Users\\me\\run.jsonl", true},
      {"logs/out.log/", true},  // trailing separators do not count
      {"logs/out.log/.", true},
      {".log", false},  // a name whose only dot is its first character has no extension
      {"out.txt", false},
      {"out.", false},
      {"out", false},
      {"out.log.txt", false},
      {"a.b.log", true},
      {"..", false},
      {"logs\\..", false},
      {"/", false},
      {".", false},
      {"out.l\xc3\xb6g", false},
  };
  for (const auto& [path, accepted] : cases) EXPECT_EQ(is_acceptable_log_path(path), accepted) << path;
}

// The first "--log-file=" decides even when its value is empty, so the later b.log is not used
// instead. The bare "--log-file" has no "=" and is passed over.
TEST(CliLogFile, FirstArgumentWinsAndAnEmptyValueIsKept) {
  EXPECT_EQ(find_log_file_arg({"--check", "--log-file=", "--log-file=b.log"}), "");
  EXPECT_EQ(find_log_file_arg({"--log-file", "--log-file=a.log"}), "a.log");
  EXPECT_EQ(find_log_file_arg({"--check"}), std::nullopt);
}

TEST(CliLogFile, OnlyARegularFileOrANewOneIsOpened) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "folder.log");
  test::write_file(dir / "target.log", "kept\n");
  std::filesystem::create_symlink(dir / "target.log", dir / "link.log");
  // A pipe without a reader would block a plain open for writing, so a missing check could hang
  // here rather than fail.
  ASSERT_EQ(::mkfifo((dir / "pipe.log").c_str(), 0600), 0);

  for (const char* refused : {"folder.log", "link.log", "pipe.log", "new.txt"}) {
    EXPECT_FALSE(open_cli_log_file((dir / refused).string())) << refused;
  }
  // The refusal of link.log must not touch the file behind the link, and new.txt must be refused
  // by name before anything is created.
  EXPECT_EQ(test::read_file(dir / "target.log"), "kept\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));

  auto existing = open_cli_log_file((dir / "target.log").string());
  ASSERT_TRUE(existing) << existing.error();
  ASSERT_TRUE(existing->append("more\n"));
  auto created = open_cli_log_file((dir / "new.log").string());
  ASSERT_TRUE(created) << created.error();
  // Read while the log is still open, so append has to get its bytes into the file before it
  // returns. The old line stays in front.
  EXPECT_EQ(test::read_file(dir / "target.log"), "kept\nmore\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "new.log"));
}

TEST(CliLogFile, RecordIsOneSortedCompactLine) {
  EXPECT_EQ(cli_log_record(10, "installed=false \"x\"", 1700000000),
            "{\"exit_code\":10,\"result\":\"installed=false \\\"x\\\"\",\"time\":1700000000}\n");
  // Text that is not UTF-8 still gives one valid JSON line.
  const auto line = cli_log_record(1, "bad \xff byte", 0);
  // The substr drops the closing line feed. The byte ff cannot occur in UTF-8 and comes back as
  // the replacement character U+FFFD.
  EXPECT_EQ(nlohmann::json::parse(line.substr(0, line.size() - 1))["result"], "bad \xEF\xBF\xBD byte");
}

}  // namespace
}  // namespace qn::cmds
