#include "diagnostics/drive_paths.hpp"

#include <gtest/gtest.h>

#include "support/sim_machine.hpp"

namespace qn {
namespace {

TEST(DriveLetter, FromWindowsFormTexts) {
  struct Case {
    const char* text;
    std::optional<char> letter;
  };
  const Case cases[] = {
      {"D:\\Downloads", 'D'}, {"d:/x", 'D'},       {"\\\\?\\D:\\x", 'D'}, {"C:", 'C'},
      {"\\\\server\\share", std::nullopt},       {"relative\\x", std::nullopt},
      {"C", std::nullopt},    {"", std::nullopt},  {"1:\\x", std::nullopt}, {"\\\\?\\", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(diagnostics::drive_letter_of_text(c.text), c.letter) << c.text;
}

TEST(SystemDrive, TrimsAndEndsInOneBackslash) {
  struct Case {
    std::optional<std::string_view> value;
    const char* root;
  };
  const Case cases[] = {
      {"C:", "C:\\"}, {" D:\\\\// ", "D:\\"}, {"E:/", "E:\\"}, {"", "C:\\"}, {"  \\/", "C:\\"}, {std::nullopt, "C:\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(diagnostics::system_drive_root(c.value), c.root) << c.value.value_or("(unset)");
}

TEST(DriveLabel, NamesTheDriveOrShowsThePath) {
  const diagnostics::RunLanguage en{.english = true};
  const diagnostics::RunLanguage zh{.english = false};
  EXPECT_EQ(diagnostics::format_drive_label("D:\\Quillon", en), "Drive D:");
  EXPECT_EQ(diagnostics::format_drive_label("\\\\?\\e:\\x", zh), "E: 盘");
  EXPECT_EQ(diagnostics::format_drive_label("\\\\nas\\share\\pkgs", en), "\\\\nas\\share\\pkgs");

  test::SimMachine m;
  m.enter();
  EXPECT_EQ(diagnostics::format_drive_label(m.local_app_data(), en), "Drive C:") << "the machine folder lies on drive C";
  EXPECT_EQ(diagnostics::get_drive_letter(m.local_app_data()), 'C');
  EXPECT_EQ(diagnostics::get_system_drive(), "C:\\");
}

}  // namespace
}  // namespace qn
