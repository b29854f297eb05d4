#include "core/settings_store.hpp"

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/json_document.hpp"
#include "core/settings_store_detail.hpp"
#include "settings_fixture.hpp"
#include "support/process.hpp"

namespace qn::test {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

class SettingsStoreTest : public SettingsFixture {
 protected:
  ProcessRecipe writer(std::vector<std::string> args) const {
    ProcessRecipe recipe;
    recipe.argv = {QN_SETTINGS_WRITER_EXE};
    recipe.argv.insert(recipe.argv.end(), args.begin(), args.end());
    recipe.env_set = machine.env();
    recipe.env_unset = {"QNSIM_ELEVATED"};
    // Every command ends in milliseconds; one that waits on a planted pipe is killed here.
    recipe.limit = 10s;
    return recipe;
  }

  Result<void> set_member(const std::string& key, json value) {
    return update_settings(app, [&](json& settings) { settings[key] = value; });
  }
};

// Waits, bounded, for a file that another process creates.
bool wait_for(const std::filesystem::path& path) {
  for (int i = 0; i < 2000; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// Writes past this size fail with EFBIG instead of raising SIGXFSZ, until it goes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(SettingsStoreTest, FirstSaveCreatesTheFileWithOnlyTheNewMember) {
  EXPECT_EQ(load_settings(app), json::object());
  ASSERT_TRUE(set_member("language", "en"));
  EXPECT_EQ(settings_text(), "{\n  \"language\": \"en\"\n}");
  // The lock file exists afterwards, stays empty and is never removed.
  EXPECT_TRUE(std::filesystem::exists(data_dir() / "settings.lock"));
  EXPECT_EQ(read_file(data_dir() / "settings.lock"), "");
  EXPECT_TRUE(names_starting(".tmp").empty());
}

TEST_F(SettingsStoreTest, KeysAreSortedAtEveryLevelAndPrettyPrinted) {
  ASSERT_TRUE(set_member("pending", json{{"phase", "download"}, {"arch", "x64"}, {"time", 5u}}));
  ASSERT_TRUE(set_member("history", json::array({json{{"status", "failed"}, {"code", nullptr}}})));
  ASSERT_TRUE(set_member("empty", json::object()));
  ASSERT_TRUE(set_member("list", json::array()));
  ASSERT_TRUE(set_member("name", "Zoë 安装"));
  EXPECT_EQ(settings_text(),
            "{\n"
            "  \"empty\": {},\n"
            "  \"history\": [\n"
            "    {\n"
            "      \"code\": null,\n"
            "      \"status\": \"failed\"\n"
            "    }\n"
            "  ],\n"
            "  \"list\": [],\n"
            "  \"name\": \"Zoë 安装\",\n"
            "  \"pending\": {\n"
            "    \"arch\": \"x64\",\n"
            "    \"phase\": \"download\",\n"
            "    \"time\": 5\n"
            "  }\n"
            "}");
}

TEST_F(SettingsStoreTest, AnUnchangedObjectIsWrittenBackAndOtherMembersSurvive) {
  write_settings(R"({"b":1,"a":{"y":true,"x":null}})");
  ASSERT_TRUE(update_settings(app, [](json&) {}));
  EXPECT_EQ(settings_text(), "{\n  \"a\": {\n    \"x\": null,\n    \"y\": true\n  },\n  \"b\": 1\n}");
}

TEST_F(SettingsStoreTest, InvalidUtf8FromAChangeIsReplacedNotRefused) {
  ASSERT_TRUE(set_member("path", std::string("C:\\bad\xff")));
  EXPECT_EQ(settings_json()["path"], "C:\\bad\xEF\xBF\xBD");
}

struct UnusableContent {
  const char* name;
  std::string bytes;
  friend void PrintTo(const UnusableContent& content, std::ostream* out) { *out << content.name; }
};

class UnusableSettingsTest : public SettingsStoreTest, public ::testing::WithParamInterface<UnusableContent> {};

TEST_P(UnusableSettingsTest, ReadsAsEmptyAndIsCopiedAsideBeforeTheNextSave) {
  const std::string& bytes = GetParam().bytes;
  write_settings(bytes);

  EXPECT_EQ(load_settings(app), json::object());
  EXPECT_EQ(settings_text(), bytes) << "a reader never touches the file";
  EXPECT_TRUE(names_starting("settings-invalid-").empty());

  ASSERT_TRUE(set_member("keep_msix", true));
  EXPECT_EQ(settings_text(), "{\n  \"keep_msix\": true\n}");
  const auto backups = names_starting("settings-invalid-");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(std::regex_match(backups[0], std::regex("settings-invalid-[A-Za-z0-9]{6}\\.bak")));
  EXPECT_EQ(read_file(data_dir() / backups[0]), bytes);

  // A usable file is never copied again.
  ASSERT_TRUE(set_member("language", "zh"));
  EXPECT_EQ(names_starting("settings-invalid-").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, UnusableSettingsTest,
    ::testing::Values(UnusableContent{"Array", "[1, 2]"}, UnusableContent{"Empty", ""},
                      UnusableContent{"NotJson", "language=en"}, UnusableContent{"String", "\"en\""},
                      UnusableContent{"Null", "null"}, UnusableContent{"TrailingText", "{\"a\": 1} {"},
                      UnusableContent{"Truncated", "{\"language\": \"en\""},
                      UnusableContent{"InvalidUtf8", "{\"a\": \"\xC3\x28\"}"},
                      UnusableContent{"TooDeep", std::string(200, '[') + std::string(200, ']')}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(SettingsStoreTest, TwoUnusableFilesGetTwoBackups) {
  write_settings("first");
  ASSERT_TRUE(set_member("a", 1));
  write_settings("second");
  ASSERT_TRUE(set_member("b", 2));
  auto backups = names_starting("settings-invalid-");
  ASSERT_EQ(backups.size(), 2u);
  std::vector<std::string> contents{read_file(data_dir() / backups[0]), read_file(data_dir() / backups[1])};
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(settings_json(), (json{{"b", 2}}));
}

TEST_F(SettingsStoreTest, AnOversizedFileIsUnusableAndCopiedWhole) {
  std::string bytes(k_max_document_bytes, ' ');
  bytes += "{}";
  write_settings(bytes);
  EXPECT_EQ(load_settings(app), json::object());
  ASSERT_TRUE(set_member("a", 1));
  const auto backups = names_starting("settings-invalid-");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(data_dir() / backups[0]), bytes.size());
}

TEST_F(SettingsStoreTest, ReadSettingsFileReportsOtherReadFailures) {
  EXPECT_EQ(read_settings_file(data_dir() / "missing.json", true), json::object());
  std::filesystem::create_directories(data_dir() / "folder.json");
  auto read = read_settings_file(data_dir() / "folder.json", true);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), std::errc::is_a_directory);
  EXPECT_TRUE(names_starting("settings-invalid-").empty());
}

TEST_F(SettingsStoreTest, ASettingsFileThatCannotBeReadFailsTheSaveAndLoadsAsEmpty) {
  std::filesystem::create_directories(settings_path() / "inside");
  EXPECT_EQ(load_settings(app), json::object());
  auto saved = set_member("language", "en");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), (CmdError{"IO_ERROR", "Unable to save settings", "Is a directory (os error 21)"}));
  EXPECT_TRUE(std::filesystem::is_directory(settings_path() / "inside"));
  EXPECT_TRUE(names_starting(".tmp").empty());

  store_ui_language(false);
  EXPECT_EQ(set_member("language", "en").error().message, "无法保存设置");
}

// ----- what else may stand under the settings' names -----

// Opening a pipe waits for its other end, so these cases run in a child process whose time
// limit ends a hang instead of the test run.
TEST_F(SettingsStoreTest, APipeAsTheSettingsFileLoadsAsEmptyAndFailsTheSaveAtOnce) {
  std::filesystem::create_directories(data_dir());
  ASSERT_EQ(::mkfifo(settings_path().c_str(), 0600), 0);

  const ProcessResult loaded = run_process(writer({"load"}));
  EXPECT_EQ(loaded.exit_code, 0) << "load_settings never answered";
  EXPECT_EQ(loaded.out, "{}");

  const ProcessResult saved = run_process(writer({"add", "language", "en"}));
  EXPECT_EQ(saved.exit_code, 1) << "update_settings never answered";
  EXPECT_EQ(saved.err, "IO_ERROR: Unable to save settings / Invalid argument (os error 22)\n");
  EXPECT_TRUE(std::filesystem::is_fifo(settings_path()));
  EXPECT_TRUE(names_starting(".tmp").empty());
}

TEST_F(SettingsStoreTest, ALinkAsTheSettingsFileIsNotFollowed) {
  std::filesystem::create_directories(data_dir());
  write_file(data_dir() / "elsewhere.json", R"({"language": "en"})");
  std::filesystem::create_symlink(data_dir() / "elsewhere.json", settings_path());
  EXPECT_EQ(load_settings(app), json::object());
  auto saved = set_member("language", "zh");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(),
            (CmdError{"IO_ERROR", "Unable to save settings", "Too many levels of symbolic links (os error 40)"}));
  EXPECT_TRUE(std::filesystem::is_symlink(settings_path()));
  EXPECT_EQ(read_file(data_dir() / "elsewhere.json"), R"({"language": "en"})");
}

struct PlantedLock {
  const char* what;
  void (*plant)(const std::filesystem::path& lock, const std::filesystem::path& target);
  const char* hint;
};

// Whatever stands as settings.lock when it is not a regular file fails the save at once and is
// left as it was, and nothing is created or changed where a link points.
TEST_F(SettingsStoreTest, ALockThatIsNotARegularFileFailsTheSaveAndIsNotFollowed) {
  const std::vector<PlantedLock> cases{
      {"pipe", [](const auto& lock, const auto&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
       "Invalid argument (os error 22)"},
      {"link to a missing file", [](const auto& lock, const auto& target) { std::filesystem::create_symlink(target, lock); },
       "Too many levels of symbolic links (os error 40)"},
      {"link to a file",
       [](const auto& lock, const auto& target) {
         write_file(target, "theirs");
         std::filesystem::create_symlink(target, lock);
       },
       "Too many levels of symbolic links (os error 40)"},
  };
  write_settings(R"({"a": 1})");
  const auto lock = data_dir() / "settings.lock";
  const auto target = data_dir() / "target";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant(lock, target);
    const auto kind = std::filesystem::symlink_status(lock).type();
    const bool had_target = std::filesystem::exists(target);

    const ProcessResult saved = run_process(writer({"add", "b", "2"}));
    EXPECT_EQ(saved.exit_code, 1) << "update_settings never answered";
    EXPECT_EQ(saved.err, fmt::format("IO_ERROR: Unable to save settings / {}\n", c.hint));
    EXPECT_EQ(settings_text(), R"({"a": 1})");
    EXPECT_EQ(std::filesystem::symlink_status(lock).type(), kind);
    EXPECT_EQ(std::filesystem::exists(target), had_target);
    if (had_target) {
      EXPECT_EQ(read_file(target), "theirs");
    }
    EXPECT_TRUE(names_starting(".tmp").empty());
    std::filesystem::remove(lock);
    std::filesystem::remove(target);
  }
  // A regular lock file again: saving works.
  ASSERT_TRUE(set_member("b", 2));
  EXPECT_EQ(settings_json(), (json{{"a", 1}, {"b", 2}}));
}

TEST_F(SettingsStoreTest, AWriteFailureKeepsTheOldFileAndRemovesTheTemporaryFile) {
  write_settings(R"({"a": 1})");
  Result<void> saved;
  {
    FileSizeLimit limit(64);
    saved = set_member("big", std::string(1000, 'x'));
  }
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), (CmdError{"IO_ERROR", "Unable to save settings", "File too large (os error 27)"}));
  EXPECT_EQ(settings_text(), R"({"a": 1})");
  EXPECT_TRUE(names_starting(".tmp").empty());
}

TEST_F(SettingsStoreTest, ABackupThatCannotBeWrittenFailsTheSaveAndLeavesTheFile) {
  const std::string bytes = "not json " + std::string(500, '#');
  write_settings(bytes);
  Result<void> saved;
  {
    FileSizeLimit limit(64);
    saved = set_member("a", 1);
  }
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "Unable to save settings");
  EXPECT_EQ(saved.error().hint, "File too large (os error 27)");
  EXPECT_EQ(settings_text(), bytes);
  EXPECT_TRUE(names_starting("settings-invalid-").empty());
  EXPECT_TRUE(names_starting(".tmp").empty());
}

TEST_F(SettingsStoreTest, ARenameFailureRemovesTheTemporaryFile) {
  write_settings(R"({"a": 1})");
  auto saved = detail::update_settings_with_hook(
      app, [](json& settings) { settings["b"] = 2; },
      [&] {
        // Something else takes the name meanwhile, in a form a rename cannot replace.
        std::filesystem::remove(settings_path());
        std::filesystem::create_directories(settings_path() / "child");
      });
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code, "IO_ERROR");
  EXPECT_TRUE(std::regex_match(saved.error().hint, std::regex(".+ \\(os error [0-9]+\\)")));
  EXPECT_TRUE(names_starting(".tmp").empty());
}

TEST_F(SettingsStoreTest, AChangeThatThrowsLeavesTheFileAsItWas) {
  write_settings(R"({"language": "en"})");
  auto saved = update_settings(app, [](json& settings) { settings["language"]["nested"] = 1; });
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code, "IO_ERROR");
  EXPECT_EQ(saved.error().message, "Unable to save settings");
  EXPECT_EQ(settings_text(), R"({"language": "en"})");
  EXPECT_TRUE(names_starting(".tmp").empty());
}

TEST_F(SettingsStoreTest, ThreadsOfOneProcessNeverLoseEachOthersChanges) {
  constexpr int k_threads = 8;
  constexpr int k_each = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < k_threads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < k_each; ++i) {
        auto saved = update_settings(app, [&](json& settings) {
          settings[fmt::format("t{}_{}", t, i)] = i;
          settings["count"] = settings.value("count", 0) + 1;
        });
        EXPECT_TRUE(saved);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const json settings = settings_json();
  EXPECT_EQ(settings.size(), 1u + k_threads * k_each);
  EXPECT_EQ(settings["count"], k_threads * k_each);
}

TEST_F(SettingsStoreTest, TwentyProcessesSavingAtOnceKeepAllTwentyKeys) {
  constexpr int k_writers = 20;
  const auto go = data_dir() / "go";
  std::filesystem::create_directories(data_dir());
  std::vector<std::unique_ptr<BackgroundProcess>> writers;
  for (int i = 0; i < k_writers; ++i) {
    writers.push_back(std::make_unique<BackgroundProcess>(
        writer({"add", fmt::format("key{:02}", i), std::to_string(i), go.string()})));
  }
  write_file(go, "");
  for (auto& process : writers) {
    auto result = process->wait(60s);
    EXPECT_EQ(result.exit_code, 0) << result.err;
  }
  const json settings = settings_json();
  ASSERT_EQ(settings.size(), static_cast<std::size_t>(k_writers));
  for (int i = 0; i < k_writers; ++i) EXPECT_EQ(settings[fmt::format("key{:02}", i)], std::to_string(i));
}

TEST_F(SettingsStoreTest, AWriterKilledBeforeItsRenameLeavesTheOldFileAndReleasesTheLock) {
  ASSERT_TRUE(set_member("language", "zh"));
  const std::string before = settings_text();
  const auto ready = data_dir() / "ready";

  BackgroundProcess holder(writer({"hold", "language", "en", ready.string()}));
  ASSERT_TRUE(wait_for(ready)) << "the writer never reached its rename";
  // Its new content is flushed to a temporary file, yet readers still see the old one.
  EXPECT_EQ(names_starting(".tmp").size(), 1u);
  EXPECT_EQ(settings_text(), before);
  EXPECT_EQ(load_language_setting(app), "zh");

  ::kill(holder.pid(), SIGKILL);
  holder.wait(10s);
  EXPECT_EQ(settings_text(), before);

  // The lock died with the writer: the next save proceeds and keeps what was there.
  ASSERT_TRUE(set_member("keep_msix", false));
  EXPECT_EQ(settings_json(), (json{{"language", "zh"}, {"keep_msix", false}}));
}

struct LanguageCase {
  json settings;
  const char* expected;
};

TEST(ReadLanguageSetting, OnlyTheExactNamesCount) {
  const std::vector<LanguageCase> cases = {
      {{{"language", "en"}}, "en"},    {{{"language", "zh"}}, "zh"},   {{{"language", "auto"}}, "auto"},
      {{{"language", "EN"}}, "auto"},  {{{"language", "en "}}, "auto"}, {{{"language", 1}}, "auto"},
      {{{"language", nullptr}}, "auto"}, {json::object(), "auto"},     {json::array(), "auto"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_language_setting(c.settings), c.expected) << c.settings.dump();
}

TEST_F(SettingsStoreTest, AutoUpdateModeIsAutoOrNotifyExactlyElseOff) {
  const std::vector<std::pair<json, std::string>> cases = {
      {"auto", "auto"}, {"notify", "notify"}, {"Notify", "off"}, {"off", "off"}, {true, "off"}, {nullptr, "off"},
  };
  EXPECT_EQ(read_auto_update_mode(app), "off");
  for (const auto& [value, expected] : cases) {
    ASSERT_TRUE(set_member("auto_update", value));
    EXPECT_EQ(read_auto_update_mode(app), expected) << value.dump();
  }
  ASSERT_TRUE(set_member("language", "en"));
  EXPECT_EQ(load_language_setting(app), "en");
}

TEST_F(SettingsStoreTest, TheDataDirectoryIsCreatedInsideLocalAppData) {
  auto dir = resolve_data_dir(app);
  ASSERT_TRUE(dir) << dir.error().message;
  EXPECT_EQ(*dir, data_dir());
  EXPECT_TRUE(std::filesystem::is_directory(*dir));
}

TEST_F(SettingsStoreTest, AnOverrideNamesAnotherUsersLocalAppDataFolder) {
  TempDir other;
  const auto local = other.path() / "Users" / "other" / "AppData" / "Local";
  ctx->data_dir.set(local);
  auto dir = resolve_data_dir(app);
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, local / "org.vemnu.quillon-installer");
  EXPECT_TRUE(std::filesystem::is_directory(*dir));
  ASSERT_TRUE(set_member("language", "en"));
  EXPECT_TRUE(std::filesystem::exists(local / "org.vemnu.quillon-installer" / "settings.json"));
  EXPECT_FALSE(std::filesystem::exists(settings_path()));
}

TEST_F(SettingsStoreTest, ADataDirectoryThatCannotBeCreatedFailsButLoadingStillAnswers) {
  std::filesystem::create_directories(machine.local_app_data());
  write_file(data_dir(), "a file where the folder belongs");
  auto dir = resolve_data_dir(app);
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error().code, "IO_ERROR");
  EXPECT_EQ(dir.error().message, "Unable to create app data directory");
  EXPECT_TRUE(std::regex_match(dir.error().hint, std::regex(".+ \\(os error [0-9]+\\)"))) << dir.error().hint;
  EXPECT_EQ(load_settings(app), json::object());
  auto saved = set_member("language", "en");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), dir.error()) << "the directory's own failure is returned unchanged";

  store_ui_language(false);
  EXPECT_EQ(resolve_data_dir(app).error().message, "无法创建数据目录");
}

TEST_F(SettingsStoreTest, AnUnknownLocalAppDataFolderFailsEvenWithAnOverride) {
  ::unsetenv("QNSIM_ROOT");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  for (bool with_override : {false, true}) {
    if (with_override) ctx->data_dir.set(machine.local_app_data());
    auto dir = resolve_data_dir(app);
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().code, "IO_ERROR");
    EXPECT_EQ(dir.error().message, "Unable to locate app data directory");
    EXPECT_FALSE(dir.error().hint.empty());
  }
  EXPECT_EQ(load_settings(app), json::object());
  store_ui_language(false);
  EXPECT_EQ(resolve_data_dir(app).error().message, "无法确定数据目录");
}

}  // namespace
}  // namespace qn::test
