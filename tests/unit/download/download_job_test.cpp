#include "download/download_job.hpp"

#include <gtest/gtest.h>

#include "download/prepare_download.hpp"
#include "download_world.hpp"

namespace qn::download {
namespace {

TEST(DownloadJob, ReleasedOnceByWhoeverHoldsItLast) {
  test::DownloadWorld world;
  auto prepared = prepare_download(world.app(), "x64");
  ASSERT_TRUE(prepared) << prepared.error().hint;
  EXPECT_TRUE(world.state().busy);
  {
    DownloadJob moved = std::move(*prepared);
    prepared = std::unexpected(CmdError{});  // the moved-from job goes: nothing happens
    EXPECT_TRUE(world.state().busy);
    DownloadJob again = std::move(moved);
    EXPECT_TRUE(moved.released());
    EXPECT_FALSE(again.released());
  }
  EXPECT_FALSE(world.state().busy);

  auto second = prepare_download(world.app(), "x64");
  ASSERT_TRUE(second);
  release_download_job(std::move(*second));
  EXPECT_FALSE(world.state().busy);
  second->release();  // a released job releases nothing
  auto third = prepare_download(world.app(), "x64");
  ASSERT_TRUE(third);
  second = std::unexpected(CmdError{});
  EXPECT_TRUE(world.state().busy);  // the old job's end does not free the new one
}

}  // namespace
}  // namespace qn::download
