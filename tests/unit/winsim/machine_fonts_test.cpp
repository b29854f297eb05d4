// The simulated machine's font configuration, read back by fontconfig's own fc-match.
#include <gtest/gtest.h>

#include "state/machine_fonts.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace winsim {
namespace {

std::string matched_family(const std::string& family, const std::string& config) {
  qn::test::ProcessRecipe recipe;
  recipe.argv = {"/usr/bin/fc-match", "-f", "%{family[0]}", family};
  recipe.env_set["FONTCONFIG_FILE"] = config;
  recipe.limit = std::chrono::seconds(20);
  const auto result = qn::test::run_process(recipe);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

TEST(MachineFonts, TheWindowsInterfaceFontsResolveToTheirStandIns) {
  qn::test::TempDir machine;
  ASSERT_TRUE(write_machine_fonts(machine.path()));
  const std::string config = fonts_config_path(machine.path()).string();
  for (const auto& [windows, local] : {std::pair{"Segoe UI Variable Text", "DejaVu Sans"},
                                       std::pair{"Microsoft YaHei UI", "Noto Sans CJK SC"},
                                       std::pair{"Consolas", "DejaVu Sans Mono"}}) {
    EXPECT_EQ(matched_family(windows, config), local) << windows;
  }
  // Families the machine does not name keep fontconfig's own answer.
  EXPECT_EQ(matched_family("monospace", config), "DejaVu Sans Mono");
}

}  // namespace
}  // namespace winsim
