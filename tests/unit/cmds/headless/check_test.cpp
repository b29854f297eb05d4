/*
 * Checks how an update status becomes the exit code and the one-line text of the check command. A
 * small builder makes the statuses, and the tests add source fields where they matter.
 */
#include "cmds/headless/check.hpp"

#include <gtest/gtest.h>

namespace qn::cmds {
namespace {

// Ties the installed version to the installed flag and leaves the source fields untouched, so a
// plain status prints "source=none".
install::UpdateStatus status(bool installed, bool has_update, bool confirmed, std::optional<std::string> latest) {
  install::UpdateStatus s;
  s.installed = installed;
  s.installed_version = installed ? std::optional<std::string>("1.2.3.4") : std::nullopt;
  s.latest_version = std::move(latest);
  s.has_update = has_update;
  s.remote_confirmed = confirmed;
  return s;
}

// Confirmation is judged first: an unconfirmed status gives 1 even with an update at hand. After
// that a missing app or an update gives 10, and 0 is left for a confirmed, current installation.
// The first row gives 10 although has_update is false, because nothing is installed.
TEST(CliCheck, ExitCodeFollowsConfirmationThenUpdate) {
  struct Case {
    install::UpdateStatus status;
    int exit_code;
  };
  const std::vector<Case> cases = {
      {status(false, false, true, "1.2.3.4"), 10},
      {status(false, true, true, "1.2.3.4"), 10},
      {status(true, false, true, "1.2.3.4"), 0},
      {status(true, true, true, "1.2.4.0"), 10},
      {status(true, true, true, std::nullopt), 1},  // an update without a version is not confirmed
      {status(true, false, false, std::nullopt), 1},
      {status(false, false, false, std::nullopt), 1},
      {status(true, true, false, "1.2.4.0"), 1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(check_exit_code(cases[i].status), cases[i].exit_code) << i;
}

TEST(CliCheck, TextNamesWhatIsMissingAndQuotesTheDegradedSourceOnlyWhenComplete) {
  install::UpdateStatus absent = status(false, false, false, std::nullopt);
  EXPECT_EQ(check_text(absent),
            "installed=false installed_version=none latest_version=unknown source=none has_update=false confirmed=false");

  install::UpdateStatus degraded = status(true, true, true, "1.2.4.0");
  // A degraded source without a reason adds nothing to the line; both parts appear once the reason
  // is set as well.
  degraded.source = "ostrel";
  degraded.degraded_source = "Microsoft Store";
  EXPECT_EQ(check_text(degraded),
            "installed=true installed_version=1.2.3.4 latest_version=1.2.4.0 source=ostrel has_update=true confirmed=true");
  degraded.degraded_reason = "HTTP \"503\"";
  EXPECT_EQ(check_text(degraded),
            "installed=true installed_version=1.2.3.4 latest_version=1.2.4.0 source=ostrel has_update=true confirmed=true"
            " degraded_source=\"Microsoft Store\" degraded_reason=\"HTTP \"503\"\"");
}

}  // namespace
}  // namespace qn::cmds
