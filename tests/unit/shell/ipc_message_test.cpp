#include "shell/ipc_message.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qn::shell {
namespace {

TEST(IpcMessage, CallsWithArgumentsBytesOrNothing) {
  auto call = parse_ipc_message(R"({"cmd":"set_pkg_dir","args":{"path":"C:\\x"}})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->command, "set_pkg_dir");
  EXPECT_EQ(call->args, nlohmann::json({{"path", "C:\\x"}}));

  call = parse_ipc_message(R"({"cmd":"app_info"})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->args, nlohmann::json::object());

  call = parse_ipc_message(R"({"cmd":"set_pkg_dir","bytes":[1,2,255]})");
  ASSERT_TRUE(call);
  ASSERT_TRUE(call->args.is_binary());
  EXPECT_EQ(call->args.get_binary(), nlohmann::json::binary_t({1, 2, 255}));
}

TEST(IpcMessage, MalformedMessagesAreRefused) {
  for (const char* text : {"", "[]", "{}", R"({"cmd":1})", R"({"cmd":"x","bytes":[256]})", R"({"cmd":"x","bytes":"ab"})",
                           R"({"cmd":"x","bytes":[-1]})", "{\"cmd\":\"x\"} trailing"}) {
    EXPECT_FALSE(parse_ipc_message(text)) << text;
  }
}

TEST(IpcMessage, RepliesKeepTheValuesOrder) {
  nlohmann::ordered_json value;
  value["version"] = "1.0";
  value["already_current"] = false;
  EXPECT_EQ(ipc_reply_text(true, value), R"({"ok":true,"value":{"version":"1.0","already_current":false}})");
  EXPECT_EQ(ipc_reply_text(false, "Command x not found"), R"({"ok":false,"value":"Command x not found"})");
  EXPECT_EQ(ipc_reply_text(true, std::string("\xff")), "{\"ok\":true,\"value\":\"\xef\xbf\xbd\"}");
}

}  // namespace
}  // namespace qn::shell
