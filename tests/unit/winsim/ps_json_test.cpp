#include "powershell/ps_json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace winsim::powershell {
namespace {

TEST(PsJsonString, EscapesAsWindowsPowerShellDoes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"CN=Plain, O=Org", R"("CN=Plain, O=Org")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"<x> & 'y'", R"("\u003cx\u003e \u0026 \u0027y\u0027")"},
      {"\b\f\n\r\t\x01\x1f", R"("\b\f\n\r\t\u0001\u001f")"},
      {"caf\u00e9 \u4e2d", "\"caf\u00e9 \u4e2d\""},
      {"", R"("")"},
  };
  for (const auto& [text, json] : cases) {
    EXPECT_EQ(ps_json_string(text), json);
    EXPECT_EQ(nlohmann::json::parse(ps_json_string(text)), std::string(text)) << "any JSON reader gets the text back";
  }
}

}  // namespace
}  // namespace winsim::powershell
