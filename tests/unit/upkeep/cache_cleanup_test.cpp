/*
 * Checks how a cleanup decides which pending record goes with the deleted files, and that the
 * record is removed only if it is still the same one. The first part is a pure table over
 * architecture, mode and file state; the second stores a record through the settings and reads it
 * back.
 */
#include "upkeep/cache_cleanup.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/settings_store.hpp"
#include "tools_fixture.hpp"

namespace qn::upkeep {
namespace {

// Only architecture and mode vary, because the selection depends on no other field of the record.
Pending record(std::string arch, std::string mode) {
  return Pending{.arch = std::move(arch), .mode = std::move(mode), .phase = "download", .directory = "/c", .time = 7};
}

// The architecture must match. A download record is selected when partial equals part_existed:
// cleaning partial files with a part present, or packages with none. Records of other modes go
// only with the packages, whatever part_existed says.
TEST(MatchPending, SelectsTheRecordWhoseFilesTheGroupTakesAway) {
  const struct {
    std::optional<Pending> pending;
    Arch arch;
    bool partial, part_existed, selected;
  } cases[] = {
      {record("x64", "download"), Arch::x64, true, true, true},
      {record("x64", "download"), Arch::x64, true, false, false},
      {record("x64", "download"), Arch::x64, false, false, true},
      {record("x64", "download"), Arch::x64, false, true, false},
      {record("x64", "download"), Arch::arm64, true, true, false},
      {record("x64", "guided"), Arch::x64, false, true, true},
      {record("x64", "quick"), Arch::x64, false, false, true},
      {record("x64", "guided"), Arch::x64, true, true, false},
      {record("arm64", "guided"), Arch::x64, false, false, false},
      {std::nullopt, Arch::x64, false, false, false},
  };
  for (const auto& c : cases) {
    const auto selected = match_pending(c.pending, c.arch, c.partial, c.part_existed);
    EXPECT_EQ(selected.has_value(), c.selected)
        << (c.pending ? c.pending->arch + " " + c.pending->mode : "none") << " " << arch_name(c.arch) << " partial "
        << c.partial << " part " << c.part_existed;
    if (selected) {
      EXPECT_EQ(*selected, *c.pending);
    }
  }
}

class ClearPendingIfEqual : public ::testing::Test, protected test::ToolsFixture {};

TEST_F(ClearPendingIfEqual, ARecordReplacedMeanwhileSurvives) {
  save_pending(app(), "x64", "download", "download");
  const auto stored = deserialize_pending(load_settings(app()), pkg_dir());
  ASSERT_TRUE(stored);
  Pending older = *stored;
  // One step in time is enough to make it a different record. The call still reports success,
  // because finding a newer record is not an error.
  older.time -= 1;
  ASSERT_TRUE(clear_pending_if_equal(app(), pkg_dir(), older));
  EXPECT_EQ(deserialize_pending(load_settings(app()), pkg_dir()), stored);

  ASSERT_TRUE(clear_pending_if_equal(app(), pkg_dir(), *stored));
  EXPECT_EQ(load_settings(app())["pending"], nullptr);
}

}  // namespace
}  // namespace qn::upkeep
