#include "powershell/script_table.hpp"

#include <gtest/gtest.h>

namespace winsim::powershell {
namespace {

// Each marker must pick out its own script alone, or a later script would be answered by
// the wrong handler.
TEST(RecogniseScript, EveryMarkerSelectsItsOwnRecogniserOnly) {
  for (const auto& recogniser : script_recognisers()) {
    auto found = recognise_script("prefix " + std::string(recogniser.marker) + " suffix");
    ASSERT_TRUE(found) << recogniser.name << ": " << found.error();
    EXPECT_EQ((*found)->name, recogniser.name);
  }
}

TEST(RecogniseScript, AScriptWithoutAKnownMarkerIsNotRecognised) {
  EXPECT_FALSE(recognise_script("Get-Process | Stop-Process"));
  EXPECT_FALSE(recognise_script(""));
}

}  // namespace
}  // namespace winsim::powershell
