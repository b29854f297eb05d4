#include "core/path_text.hpp"

#include <gtest/gtest.h>

namespace qn::test {
namespace {

TEST(IsAbsolutePathText, DriveRootsUncVerbatimAndThisMachinesRoot) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"C:\\Pkgs", true},          {"d:/pkgs", true},   {"C:\\", true},
      {"C:", false},               {"C:Pkgs", false},   {"\\\\server\\share\\x", true},
      {"\\\\?\\C:\\Pkgs", true},   {"\\\\", false},     {"\\Pkgs", false},
      {"Pkgs", false},             {".\\Pkgs", false},  {"1:\\x", false},
      {"/srv/pkgs", true},         {"", false},         {"ü:\\x", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(is_absolute_path_text(text), expected) << text;
}

TEST(NormalizePathKey, GivesOneKeyForOneFolderHoweverItIsWritten) {
  const std::string key = normalize_path_key("c:/users/zoë/appdata/local");
  EXPECT_EQ(key, "c:\\users\\zoë\\appdata\\local");
  for (const char* text : {"\\\\?\\C:\\Users\\ZOË\\AppData\\Local\\", "  C:\\Users\\Zoë\\AppData\\Local\\\\ ",
                           "\xE3\x80\x80" "C:/USERS/zoË/APPDATA/LOCAL/", "C:\\Users\\Zoë\\AppData\\Local"}) {
    EXPECT_EQ(normalize_path_key(text), key) << text;
  }
  EXPECT_NE(normalize_path_key("C:\\Users\\Other\\AppData\\Local"), key);
}

TEST(NormalizePathKey, EdgeCases) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\\\\?\\", ""},
      {"\\\\?", "\\\\?"},
      {"", ""},
      {" \t\n", ""},
      {"\\\\", ""},
      {"//Server/Share/", "\\\\server\\share"},
      // Full lower-casing: one-to-many mappings and the final sigma.
      {"C:\\İ", "c:\\i\xCC\x87"},
      {"C:\\ΟΔΟΣ", "c:\\οδος"},
      {"C:\\ΣΑΣ\\x", "c:\\σας\\x"},
      {"C:\\ÅNGSTRÖM", "c:\\ångström"},
      {"C:\\bad\xFF", "c:\\bad\xEF\xBF\xBD"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(normalize_path_key(text), expected) << text;
}

TEST(SamePathComponents, SeparatorsDotsAndTheDriveLetterCaseDoNotCount) {
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"C:\\Users\\u\\Pkgs", "C:\\Users\\u\\Pkgs", true},
      {"C:\\Users\\u\\Pkgs\\", "C:\\Users\\u\\Pkgs", true},
      {"c:\\Users\\u\\Pkgs", "C:\\Users\\u\\Pkgs", true},
      {"C:/Users//u/./Pkgs/", "C:\\Users\\u\\Pkgs", true},
      {"C:\\Users\\u\\pkgs", "C:\\Users\\u\\Pkgs", false},
      {"D:\\Users\\u\\Pkgs", "C:\\Users\\u\\Pkgs", false},
      {"C:Users\\u\\Pkgs", "C:\\Users\\u\\Pkgs", false},
      {"\\Users\\u\\Pkgs", "C:\\Users\\u\\Pkgs", false},
      {"\\\\srv\\share\\Pkgs", "\\srv\\share\\Pkgs", false},
      {"\\\\srv\\share\\Pkgs\\", "//srv/share/Pkgs", true},
      {"C:\\Users\\u\\..\\u\\Pkgs", "C:\\Users\\u\\Pkgs", false},
      {"/tmp/a//b/./", "/tmp/a/b", true},
      {"/tmp/a", "tmp/a", false},
      {"", ".", true},
  };
  for (const auto& [a, b, expected] : cases) EXPECT_EQ(same_path_components(a, b), expected) << a << " vs " << b;
}

}  // namespace
}  // namespace qn::test
