/*
 * Fixes the exact text of the scheduled task's XML and the small functions that feed it. Callers
 * escape the program path and build the user element first, task_definition_text then inserts both
 * together with the interval in days, and encode_utf16le_with_bom turns finished text into the
 * bytes that its UTF-16 declaration promises.
 */
#include "upkeep/task_definition.hpp"

#include <gtest/gtest.h>

namespace qn::upkeep {
namespace {

TEST(TaskDefinition, TheDocumentStandsLineByLine) {
  // The text is still UTF-8 here although its first line declares UTF-16; the two agree once the
  // encoder has run.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
      "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
      "  <RegistrationInfo>\n"
      "    <Description>定期检查 Ostrel 官方 Quillon 桌面版更新（Quillon 安装助手，可在程序右上角「设置」中关闭）</Description>\n"
      "  </RegistrationInfo>\n"
      "  <Triggers>\n"
      "    <CalendarTrigger>\n"
      "      <StartBoundary>2026-01-01T12:00:00</StartBoundary>\n"
      "      <Enabled>true</Enabled>\n"
      "      <ScheduleByDay><DaysInterval>7</DaysInterval></ScheduleByDay>\n"
      "    </CalendarTrigger>\n"
      "  </Triggers>\n"
      "  <Principals>\n"
      "    <Principal id=\"Author\"><UserId>R&amp;D\\ann</UserId><LogonType>InteractiveToken</LogonType>"
      "<RunLevel>LeastPrivilege</RunLevel></Principal>\n"
      "  </Principals>\n"
      "  <Settings>\n"
      "    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n"
      "    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
      "    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
      "    <StartWhenAvailable>true</StartWhenAvailable>\n"
      "    <RunOnlyIfNetworkAvailable>true</RunOnlyIfNetworkAvailable>\n"
      "    <ExecutionTimeLimit>PT4H</ExecutionTimeLimit>\n"
      "    <Enabled>true</Enabled>\n"
      "  </Settings>\n"
      "  <Actions Context=\"Author\">\n"
      "    <Exec>\n"
      "      <Command>C:\\Users\\ann\\R&amp;D's\\bin\\quillon-installer.exe</Command>\n"
      "      <Arguments>--auto-update</Arguments>\n"
      "    </Exec>\n"
      "  </Actions>\n"
      "</Task>\n";
  // Both arguments are already escaped when they go in. Escaping again inside the document would
  // turn R&amp;D into R&amp;amp;D, which this comparison would catch.
  const std::string user = task_user_element(std::string("R&D"), std::string("ann"));
  EXPECT_EQ(task_definition_text(user, escape_xml_text("C:\\Users\\ann\\R&D's\\bin\\quillon-installer.exe"), 7),
            expected);
}

TEST(TaskDefinition, EscapesTheFourCharactersInOrderAndLeavesTheApostrophe) {
  EXPECT_EQ(escape_xml_text("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
  // The ampersand has to be replaced before the others. Done last, it would also hit the
  // ampersands just produced, and a plain < would come out as &amp;lt; instead of &lt;.
  EXPECT_EQ(escape_xml_text("&lt;"), "&amp;lt;");
}

TEST(TaskDefinition, TheUserElementNeedsBothNonEmptyParts) {
  struct Case {
    std::optional<std::string> domain, user;
    std::string element;
  };
  // An unset part and an empty part count the same: the result is an empty string, so no
  // half-filled name such as \ann gets into the document.
  const Case cases[] = {
      {"R&D", "ann", "<UserId>R&amp;D\\ann</UserId>"},
      {std::nullopt, "ann", ""},
      {"R&D", std::nullopt, ""},
      {"", "ann", ""},
      {"WORK", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(task_user_element(c.domain, c.user), c.element) << c.domain.value_or("(unset)") << " " << c.user.value_or("(unset)");
  }
}

TEST(TaskDefinition, EncodesUtf16LittleEndianBehindTheByteOrderMark) {
  // The lengths are given explicitly because the bytes contain zeros, at which a plain literal
  // would be cut off. Here it is 2 bytes of mark plus 2 for each of the two letters.
  EXPECT_EQ(encode_utf16le_with_bom("<a"), std::string("\xFF\xFE<\0a\0", 6));
  // U+4E2D in one unit; U+1F600 as the pair D83D DE00.
  EXPECT_EQ(encode_utf16le_with_bom("中😀"), std::string("\xFF\xFE\x2D\x4E\x3D\xD8\x00\xDE", 8));
  // An invalid byte becomes U+FFFD rather than vanishing.
  EXPECT_EQ(encode_utf16le_with_bom("\xC3"), std::string("\xFF\xFE\xFD\xFF", 4));
}

}  // namespace
}  // namespace qn::upkeep
