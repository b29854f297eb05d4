// The maintenance tools driven through qn-invoke against the loopback world on a simulated
// machine: the overview after a download, the two clean-ups, verify, export and their refusals.
#include <filesystem>
#include <set>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e_world.hpp"
#include "invoke_script.hpp"
#include "support/process.hpp"
#include "support/sha256sum_check.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"
#include "world.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Sends scripts of commands to the invoke program and checks the replies of the maintenance tools
// against the files left on the simulated machine. The fixture starts a world with one x64
// package, a licence text and a failing Store catalogue. Each invoke() runs a fresh process, so
// only what is stored on the machine carries over from one script to the next. Within a script the
// order matters: a wait_event step holds back the tools until the download has reached the state
// they are tested in.
constexpr std::uint64_t k_size = 10 * 1024 * 1024 + 512;  // above the smallest size a real package has

// Every tool goes through the one command "tools_action", with the action placed among its
// arguments. Replies therefore share a name and are told apart by their position in the script.
json tool(const std::string& action, json args = json::object()) {
  args["action"] = action;
  return {{"invoke", "tools_action"}, {"args", std::move(args)}};
}

class ToolsActionFlow : public ::testing::Test {
 protected:
  ToolsActionFlow() {
    machine_.enter();
    // The 503 from the catalogue takes the Store out of play, so the downloads in these tests come
    // from the CDN.
    world_ = test::start_e2e_world(
        machine_, dir_.path() / "world",
        {
            {"packages", {{"x64", {{"build", {{"version", "1.2.3.4"}, {"arch", "x64"}, {"size", k_size}}}}}}},
            {"cdn", {{"x64", {{"package", "x64"}}}, {"license", {{"text", "<License><Binding>9QHV</Binding></License>"}}}}},
            {"faults", json::array({{{"endpoint", "catalog"}, {"kind", "status"}, {"status", 503}}})},
        });
  }

  test::InvokeOutput invoke(const std::vector<json>& script) {
    return test::run_invoke_script(machine_, QN_INVOKE_EXE, script);
  }

  // Without a choice of the user's the packages live in the data directory.
  fs::path package_dir() const { return machine_.local_app_data() / "org.vemnu.quillon-installer"; }

  // The cache files and bundles among the data directory's own files.
  std::set<std::string> cache_names() const {
    // With an error code passed in, a missing directory yields no entries instead of throwing, so
    // it counts as an empty cache. The prefix leaves out the other files kept there, such as the
    // log.
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(package_dir(), error)) {
      if (const std::string name = entry.path().filename().string(); name.starts_with("Quillon-")) names.insert(name);
    }
    return names;
  }

  // Slow enough that a pause lands mid-way.
  void slow_down() {
    // 10,486,272 bytes at 262,144 bytes per second take about 40 seconds, which leaves ample time
    // for the busy checks and the pause.
    ASSERT_TRUE(world_->add_fault({{"endpoint", "cdn.get"}, {"kind", "rate"}, {"bytes_per_second", 256 * 1024}}));
  }

  // Members are destroyed in reverse order: the world goes first, then the machine, and last the
  // directory that holds the world's files.
  test::TempDir dir_;
  test::SimMachine machine_;
  std::unique_ptr<world::World> world_;
};

TEST_F(ToolsActionFlow, TheOverviewAfterADownloadThenACleanFileEmptiesTheCache) {
  // ASSERT_ macros cannot be used in a constructor, so each test checks first that the fixture's
  // world came up.
  ASSERT_TRUE(world_);
  // Waiting for the error event too lets a failed download end the wait at once instead of running
  // into the timeout.
  const auto out = invoke({
      {{"invoke", "set_language"}, {"args", {{"language", "en"}}}},
      {{"invoke", "start_download"}, {"args", {{"mode", "guided"}}}},
      {{"wait_event", {"download-done", "download-error"}}, {"timeout_ms", 60000}},
      tool("overview"),
      tool("verify", {{"arch", "x64"}}),
      tool("clean-part", {{"arch", "x64"}}),
      tool("clean-file", {{"arch", "x64"}}),
  });
  ASSERT_EQ(out.exit_code, 0);
  const auto replies = out.replies("tools_action");
  // Only the tools are counted: 0 is overview, 1 verify, 2 clean-part and 3 clean-file. The
  // replies to set_language and start_download carry other names.
  ASSERT_EQ(replies.size(), 4u);
  for (const auto& reply : replies) ASSERT_TRUE(reply["ok"]) << reply.dump();

  const auto& overview = replies[0]["value"];
  EXPECT_EQ(overview["directory"], package_dir().string());
  // The CDN's answer of this run's download tells the cached package is current.
  EXPECT_EQ(overview["entries"][0].dump(),
            fmt::format(R"({{"arch":"x64","bytes":{},"file":"Quillon-x64.msix","partial":0,"saved":0,"stale":false,"version":"1.2.3.4"}})",
                        k_size));
  // The second entry belongs to an architecture that was not downloaded, and is listed with zero
  // bytes instead of being left out.
  EXPECT_EQ(overview["entries"][1]["bytes"], 0);
  EXPECT_EQ(overview["pending"]["mode"], "guided");
  EXPECT_EQ(replies[1]["value"]["version"], "1.2.3.4");
  EXPECT_EQ(replies[1]["value"]["size"], k_size);
  // The JSON library keeps object keys sorted, so this list is alphabetical whatever order the
  // tool wrote them in. The same holds for the dump() comparisons.
  std::vector<std::string> keys;
  for (const auto& [key, value] : replies[1]["value"].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"identity", "issuer", "publisher", "signature", "size", "version"}));

  // No part file: the guided record is not the partial group's, only the package's.
  EXPECT_EQ(replies[2]["value"]["pending"]["mode"], "guided");
  EXPECT_EQ(replies[2]["value"]["entries"][0]["bytes"], k_size);
  // Cleaning the package also removes the guided record and the cached version, which clean-part
  // had left alone.
  EXPECT_EQ(replies[3]["value"]["pending"], nullptr);
  EXPECT_EQ(replies[3]["value"]["entries"][0]["bytes"], 0);
  EXPECT_EQ(replies[3]["value"]["entries"][0]["version"], nullptr);
  EXPECT_EQ(cache_names(), std::set<std::string>{});
}

TEST_F(ToolsActionFlow, APausedDownloadIsBusyUntilItStopsThenItsPartialFilesAreCleaned) {
  ASSERT_TRUE(world_);
  slow_down();
  // The first progress event proves that the download is running before the three tools that must
  // be refused. The pause is only a request, so the script waits for the event that confirms the
  // stop before it cleans.
  const auto out = invoke({
      {{"invoke", "set_language"}, {"args", {{"language", "en"}}}},
      {{"invoke", "start_download"}, {"args", {{"mode", "download"}, {"arch", "x64"}}}},
      {{"wait_event", "download-progress"}, {"timeout_ms", 30000}},
      tool("clean-part", {{"arch", "x64"}}),
      tool("clean-file", {{"arch", "x64"}}),
      tool("export", {{"arch", "x64"}}),
      {{"invoke", "pause_download"}},
      {{"wait_event", {"download-paused", "download-done", "download-error"}}, {"timeout_ms", 30000}},
      tool("overview"),
      tool("clean-part", {{"arch", "x64"}}),
  });
  ASSERT_EQ(out.exit_code, 0);
  const auto replies = out.replies("tools_action");
  ASSERT_EQ(replies.size(), 5u);
  // These are clean-part, clean-file and export, all refused alike. Their text is in English
  // because the script set the language first.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(replies[i]["value"].dump(),
              R"({"code":"BUSY","hint":"Please wait for the download to finish or pause it first.","message":"A download is currently in progress"})")
        << i;
  }
  ASSERT_TRUE(replies[3]["ok"]) << replies[3].dump();
  const auto& entry = replies[3]["value"]["entries"][0];
  // "bytes" counts a finished package only. What a paused download has fetched shows up as
  // "partial", and "saved" may equal that amount but never exceed it.
  EXPECT_EQ(entry["bytes"], 0);
  EXPECT_GT(entry["partial"].get<std::uint64_t>(), 0u);
  EXPECT_LT(entry["partial"].get<std::uint64_t>(), k_size);
  EXPECT_GT(entry["saved"].get<std::uint64_t>(), 0u);
  EXPECT_LE(entry["saved"], entry["partial"]);
  EXPECT_EQ(replies[3]["value"]["pending"]["mode"], "download");

  ASSERT_TRUE(replies[4]["ok"]) << replies[4].dump();
  EXPECT_EQ(replies[4]["value"]["entries"][0]["partial"], 0);
  // A record of mode "download" goes away with its part file, unlike the guided record in the test
  // above, where there was no part file to clean.
  EXPECT_EQ(replies[4]["value"]["pending"], nullptr);
  EXPECT_EQ(cache_names(), std::set<std::string>{});
}

TEST_F(ToolsActionFlow, AnExportBundleIsAcceptedBySha256sum) {
  ASSERT_TRUE(world_);
  const auto downloaded = invoke({
      {{"invoke", "start_download"}},
      {{"wait_event", {"download-done", "download-error"}}, {"timeout_ms", 60000}},
  });
  ASSERT_EQ(downloaded.exit_code, 0);
  // A fresh process has asked no source yet: the overview tells nothing of staleness and asks
  // nobody either.
  world_->clear_requests();
  // The spelling "x86_64" is accepted here and leads to the x64 package, whereas "amd64" is
  // refused in the next test.
  const auto out = invoke({tool("overview"), tool("export", {{"arch", "x86_64"}})});
  ASSERT_EQ(out.exit_code, 0);
  const auto replies = out.replies("tools_action");
  ASSERT_EQ(replies.size(), 2u);
  ASSERT_TRUE(replies[0]["ok"]) << replies[0].dump();
  EXPECT_EQ(replies[0]["value"]["entries"][0]["version"], "1.2.3.4");
  // Null means unknown. The first test gets false because its overview runs in the same process as
  // the download that asked the CDN.
  EXPECT_EQ(replies[0]["value"]["entries"][0]["stale"], nullptr);
  ASSERT_TRUE(replies[1]["ok"]) << replies[1].dump();
  const auto requests = world_->requests();
  ASSERT_EQ(requests.size(), 1u);  // the licence of the export, nothing for the overview

  const fs::path bundle = replies[1]["value"]["path"].get<std::string>();
  EXPECT_EQ(bundle.parent_path(), package_dir());
  EXPECT_EQ(replies[1]["value"]["verified"]["version"], "1.2.3.4");
  const auto checked = test::check_sha256_sums(bundle);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  // One OK line is printed per listed file, so the exact match also proves that the sum list names
  // these two files and no others.
  EXPECT_EQ(checked.out, "Quillon-x64.msix: OK\nQuillon-License.xml: OK\n");
}

TEST_F(ToolsActionFlow, BadActionsAndArchitecturesAreRefusedInOrder) {
  ASSERT_TRUE(world_);
  // Replies are counted from "OVERVIEW" as 0, since set_language answers under another name.
  // Action names are case-sensitive, so that first one is already unknown.
  const auto out = invoke({
      {{"invoke", "set_language"}, {"args", {{"language", "zh"}}}},
      tool("OVERVIEW"),
      tool("overview", {{"arch", "amd64"}}),
      tool("nothing", {{"arch", "amd64"}}),
      tool("limit", {{"value", 1025}}),
      tool("limit"),
      tool("verify", {{"arch", "arm64"}}),
      tool("limit", {{"value", 1024}}),
  });
  ASSERT_EQ(out.exit_code, 0);
  const auto replies = out.replies("tools_action");
  ASSERT_EQ(replies.size(), 7u);
  const std::string bad_action = R"({"code":"BAD_ACTION","hint":"","message":"操作不可用，请刷新后重试"})";
  EXPECT_EQ(replies[0]["value"].dump(), bad_action);
  EXPECT_EQ(replies[1]["value"]["code"], "BAD_ARCH");
  // Both the action and the architecture are bad here, and BAD_ARCH is the answer: the
  // architecture is judged before the action.
  EXPECT_EQ(replies[2]["value"]["code"], "BAD_ARCH");
  // These are a limit of 1025, a limit without a value, and verify for arm64, which has no package
  // in this test. All three get the same reply as an unknown action.
  for (int i = 3; i < 6; ++i) EXPECT_EQ(replies[i]["value"].dump(), bad_action) << i;
  ASSERT_TRUE(replies[6]["ok"]) << replies[6].dump();
  // 1024 is accepted where 1025 was refused, which fixes the upper bound exactly.
  EXPECT_EQ(replies[6]["value"]["limit"], 1024);
}

}  // namespace
}  // namespace qn
