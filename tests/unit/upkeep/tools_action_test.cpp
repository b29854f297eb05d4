/*
 * Drives tools_action, the single entry point for the cache tools: overview, limit, dismiss,
 * verify, export and the two clean-ups. The architecture is checked first, then the package
 * folder, then the action and its arguments, and the tests pin that order by breaking several at
 * once. Clean-ups and exports also depend on who holds the cache, and clean-ups decide whether the
 * stored pending record survives. Tests plant cache files and settings, run one action, and
 * compare the answer, the settings and the file names left.
 */
#include "upkeep/tools_action.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/pending.hpp"
#include "download/download_state.hpp"
#include "support/saved_process_state.hpp"
#include "tools_fixture.hpp"

namespace qn::upkeep {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class ToolsAction : public ::testing::Test, protected test::ToolsFixture {
 protected:
  // The view points into the arch parameter, which stays alive until tools_action has returned.
  Result<json> run(const std::string& action, std::optional<std::string> arch = std::nullopt,
                   std::optional<std::uint64_t> value = std::nullopt) {
    return tools_action(app(), action, arch ? std::optional<std::string_view>(*arch) : std::nullopt, value);
  }

  std::set<std::string> cache_names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(pkg_dir())) names.insert(entry.path().filename().string());
    return names;
  }

  json stored_settings() { return load_settings(app()); }
};

TEST_F(ToolsAction, UnknownActionsAndMissingArgumentsAreBadAction) {
  fs::create_directories(pkg_dir() / "Quillon-arm64.msix");
  // The pairs with amd64 show that a bad architecture wins even over an unknown action. Action
  // names are case-sensitive, and 1025 is one above the largest limit accepted.
  const struct {
    std::string action;
    std::optional<std::string> arch;
    std::optional<std::uint64_t> value;
    std::string code;
  } cases[] = {
      {"overview", "amd64", std::nullopt, "BAD_ARCH"},
      {"bogus", "amd64", std::nullopt, "BAD_ARCH"},
      {"OVERVIEW", std::nullopt, std::nullopt, "BAD_ACTION"},
      {"bogus", "x64", std::nullopt, "BAD_ACTION"},
      {"", std::nullopt, std::nullopt, "BAD_ACTION"},
      {"limit", std::nullopt, std::nullopt, "BAD_ACTION"},
      {"limit", std::nullopt, 1025, "BAD_ACTION"},
      {"verify", "x64", std::nullopt, "BAD_ACTION"},    // nothing cached
      {"verify", "arm64", std::nullopt, "BAD_ACTION"},  // a folder at the package path
  };
  for (const auto& c : cases) {
    auto answer = run(c.action, c.arch, c.value);
    ASSERT_FALSE(answer) << c.action;
    EXPECT_EQ(answer.error().code, c.code) << c.action;
  }
  auto bad = run("clean-parts");
  ASSERT_FALSE(bad);
  // Compares the whole error, text included, because clean-part and clean-file are the real names
  // and this near miss must get the general answer.
  EXPECT_EQ(bad.error(), (CmdError{"BAD_ACTION", "Action unavailable. Refresh and retry.", ""}));
}

TEST_F(ToolsAction, TheArchitectureIsCheckedBeforeThePackageFolderAndItBeforeTheAction) {
  // No folder of the process's choice, and a data directory that cannot be made.
  ctx().pkg_dir.set(std::nullopt);
  // The data directory is set to the path of a regular file, so no folder can be made there and
  // falling back to it fails.
  ctx().data_dir.set(cache_file("not-a-folder"));
  const struct {
    std::string action;
    std::optional<std::string> arch;
    std::string code;
  } cases[] = {
      {"overview", "amd64", "BAD_ARCH"},
      {"bogus", std::nullopt, "IO_ERROR"},
      {"overview", std::nullopt, "IO_ERROR"},
      {"limit", "x64", "IO_ERROR"},
  };
  for (const auto& c : cases) {
    auto answer = run(c.action, c.arch);
    ASSERT_FALSE(answer) << c.action;
    EXPECT_EQ(answer.error().code, c.code) << c.action << ": " << answer.error().message;
  }
}

TEST_F(ToolsAction, CacheChangesAreRefusedWithTheDownloadTextsWhileTheCacheIsNotOurs) {
  cache_file("Quillon-x64.msix");
  cache_file("Quillon-x64.part");
  const std::set<std::string> before = cache_names();
  const CmdError busy = download::busy_error();
  const test::SavedProcessState saved({"QNSIM_ELEVATED"});
  enum class Holder { download, local_package, other_account };
  // A local package blocks the clean-ups but not the export, while a running download or another
  // account blocks all three.
  const struct {
    Holder holder;
    std::string action;
    bool refused;
  } cases[] = {
      {Holder::download, "clean-part", true},       {Holder::download, "clean-file", true},
      {Holder::download, "export", true},           {Holder::local_package, "clean-part", true},
      {Holder::local_package, "clean-file", true},  {Holder::local_package, "export", false},
      {Holder::other_account, "clean-part", true},  {Holder::other_account, "clean-file", true},
      {Holder::other_account, "export", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action + " " + std::to_string(static_cast<int>(c.holder)));
    // The three conditions are set afresh in every round, so exactly one holder is in force and
    // none is carried over from the round before.
    state().busy = c.holder == Holder::download;
    ctx().local_msix.set(c.holder == Holder::local_package ? std::optional(pkg_dir() / "mine.msix") : std::nullopt);
    // An elevated copy started by another user carries that user's folder.
    const bool other = c.holder == Holder::other_account;
    ctx().data_dir.set(other ? std::optional(machine().root() / "someone") : std::nullopt);
    if (other) {
      ::setenv("QNSIM_ELEVATED", "1", 1);
    } else {
      ::unsetenv("QNSIM_ELEVATED");
    }
    auto answer = run(c.action, "x64");
    // Holds for the allowed export too, because the planted file is no real package; the error
    // code tells a refusal from a later failure.
    ASSERT_FALSE(answer);
    if (c.refused) {
      EXPECT_EQ(answer.error(), busy);
    } else {
      // The export went on and failed on the package itself (it is no real package).
      EXPECT_NE(answer.error().code, "BUSY");
    }
    EXPECT_EQ(cache_names(), before);
  }
  state().busy = false;
}

TEST_F(ToolsAction, VerifyOfAPipeAtThePackagePathIsABadPathAndDoesNotBlock) {
  // Opening a pipe for reading waits until a writer appears, and there is none here. The kind of
  // file must be found out without such an open, or this test would hang.
  ASSERT_EQ(::mkfifo((pkg_dir() / "Quillon-x64.msix").c_str(), 0600), 0);
  auto answer = run("verify", "x64");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().code, "BAD_PATH");
}

TEST_F(ToolsAction, TheLimitIsStoredAndTheOverviewCapsWhatItReads) {
  // Runs from the highest accepted value, 1024, through 0 to an ordinary number; the answer and
  // the stored settings must agree for each.
  for (const std::uint64_t value : {1024u, 0u, 7u}) {
    auto answer = run("limit", std::nullopt, value);
    ASSERT_TRUE(answer) << answer.error().code;
    EXPECT_EQ((*answer)["limit"], value);
    EXPECT_EQ(stored_settings()["limit_mib"], value);
  }
  // Settings may hold anything, so reading is lenient: 5000 is capped at 1024, and a fraction, a
  // string, a negative number or null counts as 0.
  const struct {
    json stored;
    std::uint64_t shown;
  } cases[] = {{5000, 1024}, {2.5, 0}, {"5", 0}, {-3, 0}, {nullptr, 0}, {12, 12}};
  for (const auto& c : cases) {
    write_settings({{"limit_mib", c.stored}});
    auto answer = run("overview");
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["limit"], c.shown) << c.stored.dump();
  }
}

TEST_F(ToolsAction, DismissForgetsThePendingRecord) {
  save_pending(app(), "x64", "guided", "verify");
  // Proves that a record was there to begin with, since otherwise the checks below would pass
  // without any dismissal.
  ASSERT_TRUE(deserialize_pending(stored_settings(), pkg_dir()));
  auto answer = run("dismiss");
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["pending"], nullptr);
  // On a non-const json object, operator[] adds a null for a missing key, so this holds whether
  // the entry was set to null or removed.
  EXPECT_EQ(stored_settings()["pending"], nullptr);
}

TEST_F(ToolsAction, ACleanUpRemovesItsGroupAndOnlyThePendingRecordItTakesAway) {
  const std::set<std::string> part_group = {"Quillon-x64.part", "Quillon-x64.part.etag", "Quillon-x64.segments.json"};
  const std::set<std::string> file_group = {"Quillon-x64.msix", "Quillon-x64.etag", "Quillon-x64.sha256"};
  // The record is for x64 and goes when the file it relies on goes. A download relies on its
  // partial file while there is one and on the package once it is finished; a guided run relies on
  // the package. Cleaning arm64 leaves it alone, and so does a clean-part that finds nothing to
  // remove.
  const struct {
    std::string mode;
    std::string action;
    std::string arch;
    bool with_part;
    bool cleared;
  } cases[] = {
      {"download", "clean-part", "x64", true, true},    {"download", "clean-file", "x64", true, false},
      {"download", "clean-part", "arm64", true, false}, {"guided", "clean-file", "x64", true, true},
      {"guided", "clean-part", "x64", true, false},
      // A finished download's record goes with the package.
      {"download", "clean-file", "x64", false, true},   {"download", "clean-part", "x64", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode + " " + c.action + " " + c.arch + (c.with_part ? " with part" : ""));
    const std::set<std::string> present_part = c.with_part ? part_group : std::set<std::string>{};
    for (const auto& name : present_part) cache_file(name);
    for (const auto& name : file_group) cache_file(name);
    save_pending(app(), "x64", c.mode, "download");
    const auto before = deserialize_pending(stored_settings(), pkg_dir());
    ASSERT_TRUE(before);

    auto answer = run(c.action, c.arch);
    ASSERT_TRUE(answer) << answer.error().code << " " << answer.error().hint;
    // The answer and the stored settings must tell the same story, so a record cleared in one but
    // not in the other fails.
    EXPECT_EQ((*answer)["pending"].is_null(), c.cleared);
    EXPECT_EQ(deserialize_pending(stored_settings(), pkg_dir()).has_value(), !c.cleared);
    // The expected rest is worked out from what was planted: the cleaned group is taken off for
    // x64 and nothing for arm64. Erasing a name that was not planted has no effect.
    std::set<std::string> left = present_part;
    left.insert(file_group.begin(), file_group.end());
    if (c.arch == "x64") {
      for (const auto& name : c.action == "clean-part" ? part_group : file_group) left.erase(name);
    }
    EXPECT_EQ(cache_names(), left);
    // The folder is emptied so that files kept by one case do not count in the next; the pending
    // record is simply overwritten by the next save.
    fs::remove_all(pkg_dir());
    fs::create_directories(pkg_dir());
  }
}

TEST_F(ToolsAction, ACleanUpThatMeetsAFolderRemovesNothingAndKeepsThePendingRecord) {
  cache_file("Quillon-x64.part");
  // The folder takes the name of one group member while its neighbours are regular files. Since
  // even those must survive, the whole group has to be checked before the first removal.
  fs::create_directories(pkg_dir() / "Quillon-x64.part.etag");
  cache_file("Quillon-x64.segments.json");
  save_pending(app(), "x64", "download", "download");
  const std::set<std::string> before = cache_names();
  auto answer = run("clean-part", "x64");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().code, "BAD_PATH");
  EXPECT_EQ(answer.error().message, "Only regular cache files may be used");
  EXPECT_EQ(cache_names(), before);
  EXPECT_TRUE(deserialize_pending(stored_settings(), pkg_dir()));
}

TEST_F(ToolsAction, ACleanFileWithoutSideFilesRemovesThePackage) {
  cache_file("Quillon-x64.msix");
  // The alias x86_64 reaches the x64 files, and the missing etag and sha256 side files are not an
  // error.
  auto answer = run("clean-file", "x86_64");
  ASSERT_TRUE(answer) << answer.error().code;
  EXPECT_EQ(cache_names(), std::set<std::string>{});
  // The answer describes the cache after the removal, so the entry already shows 0 bytes without
  // another overview call.
  EXPECT_EQ((*answer)["entries"][0]["bytes"], 0);
}

}  // namespace
}  // namespace qn::upkeep
