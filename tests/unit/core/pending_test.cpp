#include "core/pending.hpp"

#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/pkg_dir.hpp"
#include "core/settings_store.hpp"
#include "core/unix_time.hpp"
#include "settings_fixture.hpp"

namespace qn::test {
namespace {

using json = nlohmann::json;

const std::filesystem::path k_pkg_dir = "C:\\Users\\u\\AppData\\Local\\Pkgs";

json stored(json record) { return json{{"pending", std::move(record)}}; }

json record(const char* arch, const char* mode, const char* phase, json directory = k_pkg_dir.string(),
            json time = 1700000000u) {
  return json{{"arch", arch}, {"mode", mode}, {"phase", phase}, {"directory", directory}, {"time", time}};
}

class PendingTest : public SettingsFixture {};

TEST_F(PendingTest, SaveStoresTheRecordWithSortedKeysAndAPlainIntegerTime) {
  const auto before = unix_time_now();
  save_pending(app, "x64", "quick", "download");
  const std::string text = settings_text();
  const std::regex layout(
      "\\{\n  \"pending\": \\{\n    \"arch\": \"x64\",\n    \"directory\": \"[^\"]+\",\n    \"mode\": \"quick\",\n"
      "    \"phase\": \"download\",\n    \"time\": [0-9]+\n  \\}\n\\}");
  EXPECT_TRUE(std::regex_match(text, layout)) << text;

  const json pending = settings_json()["pending"];
  EXPECT_EQ(pending["directory"], data_dir().string());
  EXPECT_GE(pending["time"].get<std::uint64_t>(), before);
  EXPECT_LE(pending["time"].get<std::uint64_t>(), unix_time_now());

  auto read = read_pending(app, load_settings(app));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (Pending{"x64", "quick", "download", data_dir(), pending["time"].get<std::uint64_t>()}));
}

TEST_F(PendingTest, SaveReplacesTheRecordAndKeepsOtherSettings) {
  ASSERT_TRUE(update_settings(app, [](json& settings) { settings["language"] = "en"; }));
  save_pending(app, "x64", "quick", "download");
  save_pending(app, "arm64", "download", "verify");
  const json settings = settings_json();
  EXPECT_EQ(settings["language"], "en");
  EXPECT_EQ(settings["pending"]["arch"], "arm64");
  EXPECT_EQ(settings["pending"]["phase"], "verify");
}

TEST_F(PendingTest, ClearLeavesANullThatReadsAsNothing) {
  save_pending(app, "x64", "guided", "install");
  ASSERT_TRUE(read_pending(app, load_settings(app)));
  ASSERT_TRUE(clear_pending(app));
  EXPECT_EQ(settings_text(), "{\n  \"pending\": null\n}");
  EXPECT_FALSE(read_pending(app, load_settings(app)));
}

TEST_F(PendingTest, ClearReportsASaveFailure) {
  std::filesystem::create_directories(settings_path() / "inside");
  auto cleared = clear_pending(app);
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error().code, "IO_ERROR");
  EXPECT_EQ(cleared.error().message, "Unable to save settings");
}

TEST_F(PendingTest, SaveIsBestEffort) {
  // The package directory cannot be resolved: nothing is stored, nothing is thrown.
  std::filesystem::create_directories(machine.local_app_data());
  write_file(data_dir(), "a file where the folder belongs");
  save_pending(app, "x64", "quick", "download");
  EXPECT_EQ(read_file(data_dir()), "a file where the folder belongs");
}

TEST_F(PendingTest, APackageDirectoryThatIsNotUnicodeIsNotStored) {
  ctx->pkg_dir.set(std::filesystem::path("/tmp/pkgs\xFF"));
  save_pending(app, "x64", "quick", "download");
  EXPECT_FALSE(std::filesystem::exists(settings_path()));
}

TEST_F(PendingTest, ARecordForAnotherPackageDirectoryIsNotOfferedButKept) {
  save_pending(app, "x64", "quick", "download");
  TempDir other;
  ctx->pkg_dir.set(other.path());
  EXPECT_FALSE(read_pending(app, load_settings(app)));
  EXPECT_EQ(settings_json()["pending"]["directory"], data_dir().string());
}

TEST_F(PendingTest, ReadingWithoutAPackageDirectoryGivesNothing) {
  const json settings = stored(record("x64", "quick", "download", data_dir().string()));
  std::filesystem::create_directories(machine.local_app_data());
  write_file(data_dir(), "a file where the folder belongs");
  EXPECT_FALSE(read_pending(app, settings));
}

struct DeserializeCase {
  const char* name;
  json settings;
  std::optional<Pending> expected;
};

Pending pending(const char* arch, const char* mode, const char* phase, std::filesystem::path directory = k_pkg_dir) {
  return Pending{arch, mode, phase, std::move(directory), 1700000000u};
}

TEST_F(PendingTest, DeserializeOnAnX64Machine) {
  json extra = record("x64", "quick", "verify");
  extra["note"] = "ignored";
  const std::vector<DeserializeCase> cases = {
      {"quick x64", stored(record("x64", "quick", "download")), pending("x64", "quick", "download")},
      {"x86_64 normalised", stored(record("x86_64", "quick", "download")), pending("x64", "quick", "download")},
      {"guided install", stored(record("x64", "guided", "install")), pending("x64", "guided", "install")},
      {"guided arm64 on x64", stored(record("arm64", "guided", "install")), std::nullopt},
      {"quick aarch64 on x64", stored(record("aarch64", "quick", "verify")), std::nullopt},
      {"download verify any arch", stored(record("aarch64", "download", "verify")), pending("arm64", "download", "verify")},
      {"download download", stored(record("arm64", "download", "download")), pending("arm64", "download", "download")},
      {"download install", stored(record("x64", "download", "install")), std::nullopt},
      {"unknown mode", stored(record("x64", "express", "download")), std::nullopt},
      {"unknown phase", stored(record("x64", "quick", "unpack")), std::nullopt},
      {"arch in capitals", stored(record("X64", "quick", "download")), std::nullopt},
      {"arch amd64", stored(record("amd64", "quick", "download")), std::nullopt},
      {"trailing backslash", stored(record("x64", "quick", "download", k_pkg_dir.string() + "\\")),
       pending("x64", "quick", "download", k_pkg_dir.string() + "\\")},
      {"drive letter case", stored(record("x64", "quick", "download", "c:/Users/u/AppData/Local/Pkgs")),
       pending("x64", "quick", "download", "c:/Users/u/AppData/Local/Pkgs")},
      {"folder case", stored(record("x64", "quick", "download", "C:\\Users\\u\\AppData\\Local\\pkgs")), std::nullopt},
      {"another folder", stored(record("x64", "quick", "download", "D:\\Pkgs")), std::nullopt},
      {"directory not text", stored(record("x64", "quick", "download", 7)), std::nullopt},
      {"time with zero fraction", stored(record("x64", "quick", "download", k_pkg_dir.string(), json::parse("3.0"))),
       std::nullopt},
      {"time with fraction", stored(record("x64", "quick", "download", k_pkg_dir.string(), 3.5)), std::nullopt},
      {"time with exponent", stored(record("x64", "quick", "download", k_pkg_dir.string(), json::parse("1e9"))),
       std::nullopt},
      {"negative time", stored(record("x64", "quick", "download", k_pkg_dir.string(), -1)), std::nullopt},
      {"time as text", stored(record("x64", "quick", "download", k_pkg_dir.string(), "1700000000")), std::nullopt},
      {"other members ignored", stored(extra), pending("x64", "quick", "verify")},
      {"null", stored(nullptr), std::nullopt},
      {"array", stored(json::array({"x64", "quick"})), std::nullopt},
      {"missing member", json::object(), std::nullopt},
      {"settings not an object", json::array(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(deserialize_pending(c.settings, k_pkg_dir), c.expected) << c.name;

  for (const char* field : {"arch", "mode", "phase", "directory", "time"}) {
    json incomplete = record("x64", "quick", "download");
    incomplete.erase(field);
    EXPECT_FALSE(deserialize_pending(stored(incomplete), k_pkg_dir)) << "without " << field;
  }
}

TEST_F(PendingTest, DeserializeOnAnArm64Machine) {
  machine.set_fact("cpu", "arm64");
  EXPECT_EQ(deserialize_pending(stored(record("arm64", "guided", "install")), k_pkg_dir),
            pending("arm64", "guided", "install"));
  EXPECT_EQ(deserialize_pending(stored(record("aarch64", "quick", "download")), k_pkg_dir),
            pending("arm64", "quick", "download"));
  EXPECT_FALSE(deserialize_pending(stored(record("x64", "quick", "download")), k_pkg_dir));
  EXPECT_EQ(deserialize_pending(stored(record("x64", "download", "download")), k_pkg_dir),
            pending("x64", "download", "download"));
}

TEST(SerializePending, SettingsFormIsSortedAndReplyFormKeepsDeclarationOrder) {
  const Pending record{"x64", "quick", "download", "C:\\Pkgs", 42};
  EXPECT_EQ(serialize_pending(record).dump(),
            R"({"arch":"x64","directory":"C:\\Pkgs","mode":"quick","phase":"download","time":42})");

  nlohmann::ordered_json reply = nlohmann::ordered_json::object();
  reply["auto_update_running"] = false;
  serialize_pending_field(reply, record);
  EXPECT_EQ(reply.dump(),
            R"({"auto_update_running":false,"pending":{"arch":"x64","mode":"quick","phase":"download","directory":"C:\\Pkgs","time":42}})");
  serialize_pending_field(reply, std::nullopt);
  EXPECT_EQ(reply.dump(), R"({"auto_update_running":false,"pending":null})");
}

}  // namespace
}  // namespace qn::test
