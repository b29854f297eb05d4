#include "core/history.hpp"

#include <signal.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/settings_store.hpp"
#include "core/unix_time.hpp"
#include "settings_fixture.hpp"
#include "support/process.hpp"

namespace qn::test {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

json entry(std::uint64_t time, const char* source = "install", const char* status = "installed") {
  return json{{"source", source}, {"status", status}, {"time", time}, {"version", "1.0.0.0"}, {"code", nullptr}};
}

class HistoryTest : public SettingsFixture {
 protected:
  void store(const std::string& key, json value) {
    ASSERT_TRUE(update_settings(app, [&](json& settings) { settings[key] = value; }));
  }
};

TEST_F(HistoryTest, AnEntryIsStoredFirstWithSortedMembers) {
  const auto before = unix_time_now();
  record_history(app, "verify", "failed", "1.2.3.4", "HASH_MISMATCH");
  const json settings = settings_json();
  ASSERT_EQ(settings["history"].size(), 1u);
  const json& stored = settings["history"][0];
  EXPECT_EQ(stored.size(), 5u);
  EXPECT_EQ(stored["source"], "verify");
  EXPECT_EQ(stored["status"], "failed");
  EXPECT_EQ(stored["version"], "1.2.3.4");
  EXPECT_EQ(stored["code"], "HASH_MISMATCH");
  ASSERT_TRUE(stored["time"].is_number_unsigned());
  EXPECT_GE(stored["time"].get<std::uint64_t>(), before);

  const std::string text = settings_text();
  const auto at = [&](const char* key) { return text.find(fmt::format("\"{}\":", key)); };
  EXPECT_LT(at("code"), at("source"));
  EXPECT_LT(at("source"), at("status"));
  EXPECT_LT(at("status"), at("time"));
  EXPECT_LT(at("time"), at("version"));
}

TEST_F(HistoryTest, UnknownVersionAndCodeAreNull) {
  record_history(app, "check", "current", std::nullopt, std::nullopt);
  const json stored = settings_json()["history"][0];
  EXPECT_TRUE(stored.at("version").is_null());
  EXPECT_TRUE(stored.at("code").is_null());
}

TEST_F(HistoryTest, ThirtyNewestAreKept) {
  json old = json::array();
  for (std::uint64_t i = 0; i < 30; ++i) old.push_back(entry(1000 - i));
  store("history", old);
  record_history(app, "install", "installed", "2.0.0.0", std::nullopt);
  const json history = settings_json()["history"];
  ASSERT_EQ(history.size(), 30u);
  EXPECT_EQ(history[0]["version"], "2.0.0.0");
  for (std::size_t i = 1; i < 30; ++i) EXPECT_EQ(history[i]["time"], 1000 - (i - 1));
}

TEST_F(HistoryTest, InvalidOldElementsAreDroppedAndTheRestKeepTheirOrder) {
  json weird_code = entry(4);
  weird_code["code"] = 12;
  json no_time = entry(0);
  no_time.erase("time");
  json minimal = json{{"source", "check"}, {"status", "unknown"}, {"time", 6u}};
  const json old = json::array({entry(1), 5, entry(2), json::object(), json{{"source", "x"}, {"status", "y"}, {"time", -5}},
                                json{{"source", "x"}, {"status", "y"}, {"time", 3.5}}, json{{"source", "x"}, {"status", "y"}, {"time", json::parse("3.0")}},
                                json{{"source", "x"}, {"status", "y"}, {"time", 3u}, {"version", 7}}, entry(3), weird_code,
                                no_time, json{{"source", 1}, {"status", "y"}, {"time", 3u}}, minimal, "text", nullptr});
  store("history", old);
  store("other", "untouched");
  record_history(app, "check", "available", "9.0.0.0", std::nullopt);
  const json settings = settings_json();
  const json history = settings["history"];
  ASSERT_EQ(history.size(), 5u);
  EXPECT_EQ(history[0]["version"], "9.0.0.0");
  EXPECT_EQ(history[1], entry(1));
  EXPECT_EQ(history[2], entry(2));
  EXPECT_EQ(history[3], entry(3));
  EXPECT_EQ(history[4], minimal);
  EXPECT_EQ(settings["other"], "untouched");
}

TEST_F(HistoryTest, AHistoryThatIsNoArrayIsReplaced) {
  store("history", json{{"0", entry(1)}});
  record_history(app, "uninstall", "removed", std::nullopt, std::nullopt);
  const json history = settings_json()["history"];
  ASSERT_TRUE(history.is_array());
  EXPECT_EQ(history.size(), 1u);
}

TEST_F(HistoryTest, AFailedCheckSetsLastCheckAndLastFailure) {
  record_history(app, "check", "failed", std::nullopt, "NETWORK_ERROR");
  const json settings = settings_json();
  const json& stored = settings["history"][0];
  EXPECT_EQ(stored["source"], "check");
  EXPECT_EQ(stored["status"], "failed");
  EXPECT_EQ(stored["code"], "NETWORK_ERROR");
  EXPECT_EQ(settings["last_check"], stored["time"]);
  EXPECT_EQ(settings["last_failure"], (json{{"code", "NETWORK_ERROR"}, {"stage", "check"}}));
  EXPECT_FALSE(settings.contains("last_install"));
  EXPECT_FALSE(settings.contains("last_scope"));
}

TEST_F(HistoryTest, AFailureWithoutCodeStoresANullCode) {
  record_history(app, "download", "failed", std::nullopt, std::nullopt);
  const json settings = settings_json();
  EXPECT_EQ(settings["last_failure"], (json{{"code", nullptr}, {"stage", "download"}}));
  EXPECT_FALSE(settings.contains("last_check"));
}

TEST_F(HistoryTest, InstallAndProvisionSetTheirOwnTimesAndTheScope) {
  store("last_install", 111u);
  record_history(app, "install", "provisioned", "1.0.0.0", std::nullopt);
  json settings = settings_json();
  EXPECT_EQ(settings["last_provision"], settings["history"][0]["time"]);
  EXPECT_EQ(settings["last_scope"], "machine");
  EXPECT_EQ(settings["last_install"], 111u);

  record_history(app, "install", "installed", "1.0.0.0", std::nullopt);
  settings = settings_json();
  EXPECT_EQ(settings["last_install"], settings["history"][0]["time"]);
  EXPECT_EQ(settings["last_scope"], "user");
  EXPECT_FALSE(settings.contains("last_failure"));
}

TEST_F(HistoryTest, AScheduledRunCountsAsACheck) {
  store("last_failure", json{{"code", "OLD"}, {"stage", "install"}});
  record_history(app, "scheduled", "current", "1.0.0.0", std::nullopt);
  const json settings = settings_json();
  EXPECT_EQ(settings["last_check"], settings["history"][0]["time"]);
  EXPECT_EQ(settings["last_failure"]["code"], "OLD") << "other statuses change no last result";
}

TEST_F(HistoryTest, RecordingIsBestEffort) {
  // Each way the save can fail: the lock cannot be opened, or the settings cannot be read.
  const std::string before = R"({"history":[],"language":"en"})";
  struct Case {
    const char* name;
    std::function<void()> break_save;
    std::function<void()> repair;
  };
  const Case cases[] = {
      {"lock is a folder",
       [&] {
         write_settings(before);
         std::filesystem::create_directories(data_dir() / "settings.lock" / "inside");
       },
       [&] { std::filesystem::remove_all(data_dir() / "settings.lock"); }},
      {"settings are a folder",
       [&] { std::filesystem::create_directories(settings_path() / "inside"); },
       [&] {
         std::filesystem::remove_all(settings_path());
         write_settings(before);
       }},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(data_dir());
    c.break_save();
    const bool settings_are_a_file = std::filesystem::is_regular_file(settings_path());
    record_history(app, "check", "failed", std::nullopt, "NETWORK_ERROR");
    if (settings_are_a_file) {
      EXPECT_EQ(settings_text(), before) << c.name << ": the stored settings stay as they were";
    } else {
      EXPECT_TRUE(std::filesystem::is_directory(settings_path() / "inside")) << c.name;
    }
    EXPECT_EQ(names_starting(".tmp"), std::vector<std::string>{}) << c.name << ": no half-written copy is left";

    // The lost entry is not kept for later: the next save stores only its own.
    c.repair();
    record_history(app, "install", "installed", "1.0.0.0", std::nullopt);
    const json settings = settings_json();
    ASSERT_EQ(settings["history"].size(), 1u) << c.name << ": " << settings;
    EXPECT_EQ(settings["history"][0]["source"], "install") << c.name;
    EXPECT_EQ(settings["language"], "en") << c.name;
    EXPECT_FALSE(settings.contains("last_failure")) << c.name;
  }
}

TEST_F(HistoryTest, RecordingWaitsForALockHeldByAnotherProcess) {
  store("language", "en");
  const auto ready = data_dir() / "ready";
  ProcessRecipe recipe;
  recipe.argv = {QN_SETTINGS_WRITER_EXE, "hold", "language", "zh", ready.string()};
  recipe.env_set = machine.env();
  BackgroundProcess holder(recipe);
  for (int i = 0; i < 2000 && !std::filesystem::exists(ready); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(std::filesystem::exists(ready));

  auto recorded = std::async(std::launch::async, [this] { record_history(app, "check", "current", "1.0.0.0", std::nullopt); });
  EXPECT_EQ(recorded.wait_for(300ms), std::future_status::timeout) << "recorded while another process held the lock";
  ::kill(holder.pid(), SIGKILL);
  holder.wait(10s);
  ASSERT_EQ(recorded.wait_for(30s), std::future_status::ready);

  const json settings = settings_json();
  EXPECT_EQ(settings["language"], "en") << "the killed writer's change never landed";
  ASSERT_EQ(settings["history"].size(), 1u);
  EXPECT_EQ(settings["history"][0]["status"], "current");
}

TEST(FilterHistory, YieldsValidEntriesInOrder) {
  const json history = json::array({entry(3), 1, entry(2), json{{"source", "x"}}, entry(1)});
  EXPECT_EQ(filter_history(history), (std::vector<json>{entry(3), entry(2), entry(1)}));
  EXPECT_TRUE(filter_history(json::object()).empty());
  EXPECT_TRUE(filter_history(json()).empty());
  EXPECT_TRUE(is_valid_history_entry(json{{"source", "a"}, {"status", "b"}, {"time", 0u}, {"code", nullptr}}));
  EXPECT_FALSE(is_valid_history_entry(json{{"source", "a"}, {"status", nullptr}, {"time", 0u}}));
}

}  // namespace
}  // namespace qn::test
