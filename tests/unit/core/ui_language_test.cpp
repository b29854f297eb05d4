#include "core/ui_language.hpp"

#include <gtest/gtest.h>

#include "core/bilingual.hpp"
#include "support/sim_machine.hpp"

namespace qn {
namespace {

constexpr const char* k_desktop = "HKCU\\Control Panel\\Desktop";
constexpr const char* k_international = "HKCU\\Control Panel\\International";

TEST(IsChineseTag, NamesChineseOnlyByItsPrefix) {
  for (const char* tag : {"zh-CN", "zh-Hans-CN", "zh_TW", "ZH", " zh-hk\u3000", "zh", "zh "}) {
    EXPECT_TRUE(is_chinese_tag(tag)) << tag;
  }
  for (const char* tag : {"zhx", "en-US", "ja-JP", "", "z", "-zh", "zhCN"}) {
    EXPECT_FALSE(is_chinese_tag(tag)) << tag;
  }
}

struct DisplayLanguageCase {
  const char* name;
  std::vector<std::vector<std::string>> registry;  // reg-set argument lists
  bool english;
};

TEST(DetectUiLanguage, FollowsTheUsersDisplayLanguage) {
  const std::vector<DisplayLanguageCase> cases = {
      {"preferred languages list English first",
       {{k_desktop, "PreferredUILanguages", "REG_MULTI_SZ", "en-US\\0zh-CN\\0\\0"},
        {k_international, "LocaleName", "REG_SZ", "zh-CN"}},
       true},
      {"preferred languages list Chinese first",
       {{k_desktop, "PreferredUILanguages", "REG_MULTI_SZ", "zh-CN\\0en-US\\0"},
        {k_international, "LocaleName", "REG_SZ", "en-US"}},
       false},
      {"no preferred languages, locale with blanks", {{k_international, "LocaleName", "REG_SZ", " ZH-tw "}}, false},
      {"preferred languages hold only NULs",
       {{k_desktop, "PreferredUILanguages", "REG_MULTI_SZ", "\\0\\0"},
        {k_international, "LocaleName", "REG_SZ", "fr-FR"}},
       true},
      {"preferred languages of another type",
       {{k_desktop, "PreferredUILanguages", "REG_SZ", "en-US"}, {k_international, "LocaleName", "REG_SZ", "zh-CN"}},
       false},
      {"blank locale", {{k_international, "LocaleName", "REG_SZ", "   "}}, false},
      {"nothing readable", {}, false},
  };
  for (const auto& c : cases) {
    test::SimMachine machine;
    machine.enter();
    for (const auto& value : c.registry) {
      std::vector<std::string> args = {"reg-set"};
      args.insert(args.end(), value.begin(), value.end());
      machine.winsim(args);
    }
    EXPECT_EQ(detect_ui_language(), c.english) << c.name;
  }
}

TEST(ResolveLanguage, ExplicitSettingsWinOverTheDisplayLanguage) {
  test::SimMachine machine;
  machine.enter();
  machine.winsim({"reg-set", k_desktop, "PreferredUILanguages", "REG_MULTI_SZ", "en-US\\0"});
  EXPECT_FALSE(resolve_language("zh"));
  EXPECT_FALSE(resolve_language(" ZH "));
  EXPECT_TRUE(resolve_language("En"));
  EXPECT_TRUE(resolve_language("auto"));
  EXPECT_TRUE(resolve_language("fr"));
}

TEST(PickText, AnUndecidedLanguageIsDetectedOnceAndCached) {
  reset_ui_language_for_tests();
  test::SimMachine machine;
  machine.enter();
  machine.winsim({"reg-set", k_desktop, "PreferredUILanguages", "REG_MULTI_SZ", "en-US\\0"});
  EXPECT_EQ(load_ui_language(), UiLanguage::undecided);
  EXPECT_EQ(pick_text("中", "en"), "en");
  EXPECT_EQ(load_ui_language(), UiLanguage::english);

  // The registry is not read again: the cached decision stands until start-up stores one.
  machine.winsim({"reg-set", k_desktop, "PreferredUILanguages", "REG_MULTI_SZ", "zh-CN\\0"});
  EXPECT_EQ(pick_text("中", "en"), "en");
  store_ui_language(false);
  EXPECT_EQ(pick_text("中", "en"), "中");
  EXPECT_EQ(ui_language_code(), "zh");
}

TEST(PickFormat, PicksTheTemplateThenFillsIt) {
  store_ui_language(true);
  constexpr Text k_template{"下载 {} 字节", "downloaded {} bytes"};
  EXPECT_EQ(pick_format(k_template, 42), "downloaded 42 bytes");
  // Outside text is an argument: braces inside it are not a template.
  EXPECT_EQ(pick_format({"{}", "{}"}, "{oops}"), "{oops}");
}

}  // namespace
}  // namespace qn
