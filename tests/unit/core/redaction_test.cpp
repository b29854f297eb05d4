#include "core/redaction.hpp"

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app_handle.hpp"
#include "core/run_paths.hpp"
#include "support/sim_machine.hpp"

namespace qn {
namespace {

struct Case {
  std::string input;
  std::string expected;
};

// ----- addresses: the same in log lines and reports -----

TEST(AddressRedaction, DropsQueriesAndCredentialsInBothFilters) {
  const std::vector<Case> cases{
        Case{"GET https://cdn.example.com/pkg/Quillon-x64.msix?sig=abc&se=1#part done",
             "GET https://cdn.example.com/pkg/Quillon-x64.msix done"},
        Case{"proxy http://bob:s3cret@proxy.local:8080/path?x=1 refused", "proxy http://<REDACTED>/path refused"},
        Case{"s3://key:secret@bucket", "s3://<REDACTED>"},
        Case{"https://host.example/a@b/c", "https://host.example/a@b/c"},
        Case{"https://host.example/?u=a@b", "https://host.example/"},
        Case{"file:///C:/Users/x?y", "file:///C:/Users/x"},
        Case{"://a@b", "://<REDACTED>"},
        // In parentheses: the closing one (and a colon after it) stays outside the address.
        Case{"failed (https://h.example/p?token=1): timeout", "failed (https://h.example/p): timeout"},
        Case{"(https://h.example/p?q=1)", "(https://h.example/p)"},
        Case{"(https://u:p@h.example)", "(https://<REDACTED>)"},
        Case{"(https://h.example/p)", "(https://h.example/p)"},
        // Without the parenthesis right before the scheme, a ')' belongs to the body.
        Case{"( https://h.example/p?q=1)", "( https://h.example/p"},
        // The body ends at white space (Unicode too) or a double quote.
        Case{"\"https://h.example/p?x=1\" next?y", "\"https://h.example/p\" next?y"},
        Case{"https://h.example/p?x=1\u3000rest?y", "https://h.example/p\u3000rest?y"},
        Case{"line one https://a.example/b?c\nline two ftp://u@h.example/x",
             "line one https://a.example/b\nline two ftp://<REDACTED>/x"},
        Case{"no address here: a?b@c", "no address here: a?b@c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redact_log_text(c.input, false), c.expected) << c.input;
    EXPECT_EQ(redact_log_text(c.input, true), c.expected) << c.input;
  }
}

// ----- network paths -----

TEST(NetworkShareMasking, MasksServerAndShareOnlyWhenAsked) {
  const std::vector<Case> cases{
        Case{"\\\\fileserver\\Team Share\\pkg.msix", "%NETWORK_SHARE%\\pkg.msix"},
        Case{"open \\\\?\\UNC\\srv\\share\\dir failed", "open %NETWORK_SHARE%\\dir failed"},
        Case{"\\\\?\\unc\\srv\\share", "%NETWORK_SHARE%"},
        Case{"//server/share/x", "%NETWORK_SHARE%/x"},
        Case{"//?/UNC/srv/share/x", "%NETWORK_SHARE%/x"},
        Case{"\\\\srv\\share 0x80070005 access denied", "%NETWORK_SHARE% 0x80070005 access denied"},
        Case{"'\\\\srv\\my share'", "'%NETWORK_SHARE%'"},
        Case{"a \\\\srv\\share\nb \\\\other\\s2\\x", "a %NETWORK_SHARE%\nb %NETWORK_SHARE%\\x"},
        Case{"\\\\?\\C:\\Program Files\\x", "\\\\?\\C:\\Program Files\\x"},
        Case{"//?/C:/Program Files/x", "//?/C:/Program Files/x"},
        Case{"\\\\.\\pipe\\name", "\\\\.\\pipe\\name"},
        Case{"\\\\server", "\\\\server"},
        Case{"\\\\ser ver\\share", "\\\\ser ver\\share"},
        Case{"\\\\\\share", "\\\\\\share"},
        // A colon before the separators (a drive letter, a label) does not make them an address.
        Case{"copy to C:\\\\srv\\share\\x failed", "copy to C:%NETWORK_SHARE%\\x failed"},
        Case{"path:\\\\srv\\share", "path:%NETWORK_SHARE%"},
        Case{"C://srv/share/x", "C://srv/share/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redact_log_text(c.input, true), c.expected) << c.input;
    EXPECT_EQ(redact_log_text(c.input, false), c.input) << "log lines never touch network paths: " << c.input;
  }
}

TEST(NetworkShareMasking, LeavesTheSlashesOfAnAddressAlone) {
  EXPECT_EQ(redact_log_text("https://server/share/x", true), "https://server/share/x");
}

// ----- case-insensitive replacement -----

struct ReplaceCase {
  std::string text, needle, replacement, expected;
};

TEST(ReplaceAllIgnoreCase, ReplacesEveryOccurrenceOnCharacterBoundaries) {
  const std::vector<ReplaceCase> cases{ReplaceCase{"C:\\Users\\Alice\\x and c:\\USERS\\alice", "c:\\users\\alice", "%U%", "%U%\\x and %U%"},
                      ReplaceCase{"aaaa", "aa", "b", "bb"}, ReplaceCase{"aaa", "aa", "b", "ba"},
                      ReplaceCase{"ab", "a", "aa", "aab"}, ReplaceCase{"text", "", "x", "text"},
                      ReplaceCase{"ab", "abc", "x", "ab"},
                      // Only ASCII letters fold; other characters compare exactly.
                      ReplaceCase{"\xC3\x84X \xC3\xA4x", "\xC3\xA4x", "_", "\xC3\x84X _"},
                      // A needle that is part of a character never matches inside it.
                      ReplaceCase{"caf\xC3\xA9", "\xA9", "_", "caf\xC3\xA9"},
                      ReplaceCase{"caf\xC3\xA9", "f\xC3", "_", "caf\xC3\xA9"}};
  for (const auto& c : cases) {
    EXPECT_EQ(replace_all_ignore_case(c.text, c.needle, c.replacement), c.expected) << c.text << " / " << c.needle;
  }
}

// ----- report text -----

TEST(ProfileNames, HidesUserNamesWithoutAnyRule) {
  const std::vector<Case> cases{
        Case{"C:\\Users\\bob\\AppData", "C:\\Users\\<REDACTED>\\AppData"},
        Case{"c:/users/Bob/x", "c:/users/<REDACTED>/x"},
        Case{"D:\\USERS\\John Smith\\Documents", "D:\\USERS\\<REDACTED>\\Documents"},
        Case{"C:\\Users\\Public\\Desktop C:\\Users\\DEFAULT\\NTUSER.DAT",
             "C:\\Users\\Public\\Desktop C:\\Users\\DEFAULT\\NTUSER.DAT"},
        Case{"C:\\Users\\All Users\\x C:\\Users\\default user\\y", "C:\\Users\\All Users\\x C:\\Users\\default user\\y"},
        Case{"C:\\Users\\<REDACTED>\\x", "C:\\Users\\<REDACTED>\\x"},
        Case{"path:C:\\Users\\bob\\x", "path:C:\\Users\\<REDACTED>\\x"},
        Case{"in C:\\Users\\bob\\x", "in C:\\Users\\<REDACTED>\\x"},
        Case{"XC:\\Users\\bob\\x 1C:\\Users\\bob\\x", "XC:\\Users\\bob\\x 1C:\\Users\\bob\\x"},
        // Without a folder after it, the name is one word.
        Case{"(C:\\Users\\bob) and", "(C:\\Users\\<REDACTED>) and"},
        Case{"C:\\Users\\bob, next; [C:\\Users\\eve]", "C:\\Users\\<REDACTED>, next; [C:\\Users\\<REDACTED>]"},
        Case{"C:\\Users\\bob smith", "C:\\Users\\<REDACTED> smith"},
        // A colon is never part of a name: it starts a later path, examined on its own.
        Case{"C:\\Users\\bob, C:\\Users\\eve\\x", "C:\\Users\\<REDACTED>, C:\\Users\\<REDACTED>\\x"},
        Case{"(C:\\Users\\bob) and D:\\x", "(C:\\Users\\<REDACTED>) and D:\\x"},
        Case{"C:\\Users\\bob: failed", "C:\\Users\\<REDACTED>: failed"},
        Case{"'C:\\Users\\bob' \\x", "'C:\\Users\\<REDACTED>' \\x"},
        Case{"\"C:\\Users\\bob\"\\x", "\"C:\\Users\\<REDACTED>\"\\x"},
        Case{"a C:\\Users\\bob\nC:/Users/eve/x", "a C:\\Users\\<REDACTED>\nC:/Users/<REDACTED>/x"},
        Case{"C:\\Users/bob/x", "C:\\Users/bob/x"},
        Case{"C:\\Users\\\\x", "C:\\Users\\\\x"},
        Case{"C:\\Users\\", "C:\\Users\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(redact_report_text(c.input, {}), c.expected) << c.input;
}

const std::vector<RedactionRule> k_alice_rules{
    {"C:\\Users\\alice\\AppData\\Local", "%LOCALAPPDATA%"},
    {"C:\\Users\\alice\\AppData\\Roaming", "%APPDATA%"},
    {"C:\\Users\\alice", "%USERPROFILE%"},
};

TEST(ReportRedaction, ReplacesTheLongerFolderFirstInBothSlashFormsIgnoringCase) {
  EXPECT_EQ(redact_report_text("log c:/users/alice/appdata/local/org.vemnu.quillon-installer/installer.log and "
                               "C:\\Users\\Alice\\Desktop\\x.msix",
                               k_alice_rules),
            "log %LOCALAPPDATA%/org.vemnu.quillon-installer/installer.log and %USERPROFILE%\\Desktop\\x.msix");
}

TEST(ReportRedaction, ElevatedCopyShowsTheOriginalUsersFolders) {
  const std::vector<RedactionRule> rules{
      {"C:\\Users\\alice", "%ORIG_USERPROFILE%"},
      {"C:\\Users\\alice\\AppData\\Local", "%ORIG_LOCALAPPDATA%"},
      {"C:\\Users\\alice\\AppData\\Local", "%LOCALAPPDATA%"},
      {"C:\\Users\\alice", "%USERPROFILE%"},
  };
  EXPECT_EQ(redact_report_text("C:\\Users\\alice\\AppData\\Local\\x C:\\Users\\alice\\Desktop", rules),
            "%ORIG_LOCALAPPDATA%\\x %ORIG_USERPROFILE%\\Desktop");
}

TEST(ReportRedaction, AppliesNamesSharesAndAddressesAfterTheFolders) {
  EXPECT_EQ(redact_report_text("C:\\Users\\alice\\x C:\\Users\\bob\\y \\\\nas\\Team Share\\Quillon.msix via "
                               "https://u:p@h.example/x?y",
                               k_alice_rules),
            "%USERPROFILE%\\x C:\\Users\\<REDACTED>\\y %NETWORK_SHARE%\\Quillon.msix via https://<REDACTED>/x");
}

TEST(ReportRedaction, IgnoresNeedlesOfThreeBytesOrLess) {
  const std::vector<RedactionRule> rules{{"C:\\", "%ROOT%"}, {"  /  ", "%SLASH%"}, {"", "%EMPTY%"}};
  EXPECT_EQ(redact_report_text("C:\\Windows\\System32 /usr", rules), "C:\\Windows\\System32 /usr");
}

struct NeedleCase {
  std::string needle;
  std::optional<std::string> prepared;
};

TEST(ReportRedaction, PreparesNeedles) {
  const std::vector<NeedleCase> cases{
      {"  C:\\Users\\alice\\\\  ", "C:\\Users\\alice"},
      {"C:/Users/alice/", "C:/Users/alice"},
      {"\u3000C:\\abc\u2003", "C:\\abc"},
      {"C:\\a", "C:\\a"},
      {"C:\\", std::nullopt},
      {"C:\\\\\\", std::nullopt},
      {" \t ", std::nullopt},
  };
  for (const auto& c : cases) {
    auto prepared = next_redaction_needle(c.needle);
    EXPECT_EQ(prepared ? std::optional<std::string>(*prepared) : std::nullopt, c.prepared) << c.needle;
  }
}

// ----- the rule list -----

class RedactionList : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.enter();
    app_.manage(std::make_shared<AppCtx>());
  }
  void set_windows_environment() {
    ::setenv("LOCALAPPDATA", "C:\\Users\\alice\\AppData\\Local", 1);
    ::setenv("APPDATA", "C:\\Users\\alice\\AppData\\Roaming", 1);
    ::setenv("USERPROFILE", "C:\\Users\\alice", 1);
  }
  void override_data_dir(const std::string& path) { app_.state<AppCtx>()->data_dir.set(std::filesystem::path(path)); }

  test::SimMachine machine_;
  App app_;
};

std::vector<std::pair<std::string, std::string>> as_pairs(const std::vector<RedactionRule>& rules) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& rule : rules) pairs.emplace_back(rule.needle, rule.replacement);
  return pairs;
}

TEST_F(RedactionList, HoldsTheFiveRulesInOrderForAnElevatedCopy) {
  set_windows_environment();
  override_data_dir("C:\\Users\\bob\\AppData\\Local");
  EXPECT_EQ(as_pairs(build_redaction_list(app_)),
            (std::vector<std::pair<std::string, std::string>>{
                {"C:\\Users\\bob", "%ORIG_USERPROFILE%"},
                {"C:\\Users\\bob\\AppData\\Local", "%ORIG_LOCALAPPDATA%"},
                {"C:\\Users\\alice\\AppData\\Local", "%LOCALAPPDATA%"},
                {"C:\\Users\\alice\\AppData\\Roaming", "%APPDATA%"},
                {"C:\\Users\\alice", "%USERPROFILE%"},
            }));
}

TEST_F(RedactionList, TakesTheProfileOnlyWhenTheOverrideHasAGrandparent) {
  ::unsetenv("LOCALAPPDATA");
  ::unsetenv("APPDATA");
  ::unsetenv("USERPROFILE");
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"C:\\Local", {"%ORIG_LOCALAPPDATA%"}},
      {"Local", {"%ORIG_LOCALAPPDATA%"}},
      {"C:\\", {"%ORIG_LOCALAPPDATA%"}},
      {"\\\\srv\\share\\Local", {"%ORIG_LOCALAPPDATA%"}},
      {"\\\\srv\\share\\bob\\AppData\\Local\\", {"%ORIG_USERPROFILE%", "%ORIG_LOCALAPPDATA%"}},
      {"C:/Users/bob/AppData/Local", {"%ORIG_USERPROFILE%", "%ORIG_LOCALAPPDATA%"}},
  };
  for (const auto& [override_path, expected] : cases) {
    override_data_dir(override_path);
    std::vector<std::string> placeholders;
    for (const auto& rule : build_redaction_list(app_)) placeholders.push_back(rule.replacement);
    EXPECT_EQ(placeholders, expected) << override_path;
  }
  override_data_dir("\\\\srv\\share\\bob\\AppData\\Local\\");
  EXPECT_EQ(build_redaction_list(app_).front().needle, "\\\\srv\\share\\bob");
}

TEST_F(RedactionList, SkipsUnsetBlankAndInvalidEnvironmentValuesAndKeepsOthersAsRead) {
  ::setenv("LOCALAPPDATA", " \t", 1);
  ::setenv("APPDATA", "C:\\Users\\\xFF\\AppData\\Roaming", 1);
  ::setenv("USERPROFILE", " C:\\Users\\alice\\ ", 1);
  EXPECT_EQ(as_pairs(build_redaction_list(app_)),
            (std::vector<std::pair<std::string, std::string>>{{" C:\\Users\\alice\\ ", "%USERPROFILE%"}}));
  ::unsetenv("USERPROFILE");
  EXPECT_TRUE(build_redaction_list(app_).empty());
}

TEST_F(RedactionList, HidesThisMachinesOwnFolders) {
  const std::string data_dir = (machine_.local_app_data() / "org.vemnu.quillon-installer").string();
  const std::string desktop = (machine_.root() / "Users" / "user" / "Desktop").string();
  EXPECT_EQ(redact_report_text(data_dir + " " + desktop, build_redaction_list(app_)),
            "%LOCALAPPDATA%/org.vemnu.quillon-installer %USERPROFILE%/Desktop");
}

}  // namespace
}  // namespace qn
