/*
 * Checks how much free disk space a download asks for, depending on whether the package is
 * complete, whether its size is known and whether it is exported too.
 */
#include "cmds/headless/download.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace qn::cmds {
namespace {

// 1.5 * 2^30 bytes, the need for a download of unknown size; an export then doubles it.
constexpr std::uint64_t GiB15 = 1'610'612'736;

download::DownloadStart start(bool complete, std::uint64_t total) {
  download::DownloadStart s;
  s.complete = complete;
  s.total = total;
  return s;
}

TEST(CliDownload, SpaceNeedByCompletenessKnownSizeAndExport) {
  struct Case {
    download::DownloadStart start;
    bool exporting;
    std::uint64_t probed;
    std::uint64_t need;
    bool asks_probe;
  };
  // Used to reach the overflow: a probed max - 1 plus the export share would wrap round, so max is
  // expected.
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const std::vector<Case> cases = {
      {start(true, 300), false, 7, 0, false},
      {start(true, 300), true, 7, GiB15, false},  // an export still needs at least 1.5 GiB
      {start(true, 2 * GiB15), true, 7, 2 * GiB15, false},
      {start(false, 0), false, 7, GiB15, false},
      {start(false, 0), true, 7, 2 * GiB15, false},
      {start(false, 5000), false, 123, 123, true},
      {start(false, max), true, max - 1, max, true},  // saturates
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    bool asked = false;
    // The probe is called only for an incomplete download of known size. Elsewhere the 7 is a
    // filler that must not show up in the result.
    const auto need = download_space_need(cases[i].start, cases[i].exporting, [&] {
      asked = true;
      return cases[i].probed;
    });
    EXPECT_EQ(need, cases[i].need) << i;
    EXPECT_EQ(asked, cases[i].asks_probe) << i;
  }
}

}  // namespace
}  // namespace qn::cmds
