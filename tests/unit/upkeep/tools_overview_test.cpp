#include "upkeep/tools_overview.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/history.hpp"
#include "core/pending.hpp"
#include "tools_fixture.hpp"

namespace qn::upkeep {
namespace {

using nlohmann::json;

class ToolsOverview : public ::testing::Test, protected test::ToolsFixture {};

json history_entry(std::uint64_t time) {
  return {{"source", "install"}, {"status", "installed"}, {"version", "1.2.3.4"}, {"code", nullptr}, {"time", time}};
}

TEST_F(ToolsOverview, CarriesTheCacheAndTheSettingsUnderSortedKeys) {
  json history = json::array({{{"source", "install"}}, 17});  // not entries: left out
  for (std::uint64_t time = 1; time <= 35; ++time) history.push_back(history_entry(time));
  write_settings({{"history", history}, {"last_check", 1700000000}, {"last_install", -5}, {"last_provision", 2.5},
                  {"limit_mib", 64}});
  save_pending(app(), "arm64", "download", "download");
  cache_file("Quillon-x64.msix", "12345");

  auto overview = build_tools_overview(app());
  ASSERT_TRUE(overview) << overview.error().code;
  std::vector<std::string> keys;
  for (const auto& [key, value] : overview->items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"directory", "entries", "history", "last_check", "last_install",
                                            "last_provision", "limit", "pending", "suggestion"}));
  EXPECT_EQ((*overview)["directory"], pkg_dir().string());
  ASSERT_EQ((*overview)["entries"].size(), 2u);
  EXPECT_EQ((*overview)["entries"][0]["file"], "Quillon-x64.msix");
  EXPECT_EQ((*overview)["entries"][0]["bytes"], 5);
  EXPECT_EQ((*overview)["entries"][1]["arch"], "arm64");
  ASSERT_EQ((*overview)["history"].size(), 30u);
  EXPECT_EQ((*overview)["history"][0], history_entry(1));
  EXPECT_EQ((*overview)["history"][29], history_entry(30));
  EXPECT_EQ((*overview)["last_check"], 1700000000);
  EXPECT_EQ((*overview)["last_install"], nullptr);
  EXPECT_EQ((*overview)["last_provision"], nullptr);
  EXPECT_EQ((*overview)["limit"], 64);
  EXPECT_EQ((*overview)["pending"]["arch"], "arm64");
  EXPECT_EQ((*overview)["pending"]["directory"], pkg_dir().string());
  EXPECT_EQ((*overview)["suggestion"], nullptr);
}

TEST_F(ToolsOverview, SuggestsAnotherFixedDriveWithRoom) {
  machine().winsim({"drive-set", "E", "fixed", std::to_string(8ull << 30)});
  auto overview = build_tools_overview(app());
  ASSERT_TRUE(overview);
  EXPECT_EQ((*overview)["suggestion"], "E:\\Quillon-Downloads");
}

TEST_F(ToolsOverview, APendingRecordOfAnotherFolderIsNotShown) {
  save_pending(app(), "x64", "guided", "install");
  ctx().pkg_dir.set(pkg_dir() / "elsewhere");
  std::filesystem::create_directories(pkg_dir() / "elsewhere");
  auto overview = build_tools_overview(app());
  ASSERT_TRUE(overview);
  EXPECT_EQ((*overview)["pending"], nullptr);
  EXPECT_EQ((*overview)["history"], json::array());
  EXPECT_EQ((*overview)["limit"], 0);
  EXPECT_EQ((*overview)["last_check"], nullptr);
}

}  // namespace
}  // namespace qn::upkeep
