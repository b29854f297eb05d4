#include "core/cmd_error.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/ui_language.hpp"
#include "support/sim_machine.hpp"

namespace qn {
namespace {

TEST(CmdErrorForms, ReplyValuesAreSortedAndEventsKeepDeclarationOrder) {
  const CmdError error = new_cmd_error("BUSY", "A download is currently in progress", "");
  EXPECT_EQ(cmd_error_to_json(error).dump(),
            R"({"code":"BUSY","hint":"","message":"A download is currently in progress"})");
  EXPECT_EQ(serialize_cmd_error(error).dump(), cmd_error_to_json(error).dump());
  EXPECT_EQ(cmd_error_event_payload(error).dump(),
            R"({"code":"BUSY","message":"A download is currently in progress","hint":""})");
  EXPECT_EQ(make_cmd_error("BUSY", "A download is currently in progress", ""), error);
}

TEST(CmdErrorForms, DisplayFormIsCodeAndMessageOnly) {
  store_ui_language(true);
  EXPECT_EQ(display_cmd_error(cli_elevation_error()), "[NEED_ELEVATION] Administrator privileges required");
  std::string sink = "x: ";
  fmt_cmd_error(new_cmd_error("IO_ERROR", "File operation failed", "hint text"), sink);
  EXPECT_EQ(sink, "x: [IO_ERROR] File operation failed");
}

TEST(CmdErrorForms, InvalidUtf8InAHintDoesNotLoseTheRecord) {
  const CmdError error = cmd_error_with_hint("IO_ERROR", "File operation failed", std::string("bad \xff byte"));
  const auto text = cmd_error_to_json(error).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  EXPECT_NE(text.find("\"code\":\"IO_ERROR\""), std::string::npos);
  EXPECT_NE(text.find("bad \xEF\xBF\xBD byte"), std::string::npos);
}

TEST(ReadyMadeErrors, FollowTheLanguage) {
  store_ui_language(false);
  EXPECT_EQ(cli_elevation_error(),
            (CmdError{"NEED_ELEVATION", "安装需要管理员权限",
                      "点击确定后程序将请求提权并自动继续安装，这是安装应用包的常规要求。"}));
  EXPECT_EQ(cli_app_running_error(),
            (CmdError{"QUILLON_RUNNING", "Quillon 正在运行", "继续安装将关闭正在运行的 Quillon，请先保存工作。"}));
  store_ui_language(true);
  EXPECT_EQ(cli_app_running_error(),
            (CmdError{"QUILLON_RUNNING", "Quillon is currently running",
                      "Continuing will close the running Quillon app. Please save your work first."}));
  EXPECT_EQ(bad_arch_error("Unsupported architecture", "x64 / arm64").code, "BAD_ARCH");
}

TEST(CdnNetworkError, DetectsAnUndecidedLanguageOnceForBothTexts) {
  reset_ui_language_for_tests();
  test::SimMachine machine;
  machine.enter();
  machine.winsim({"reg-set", "HKCU\\Control Panel\\Desktop", "PreferredUILanguages", "REG_MULTI_SZ", "en-US\\0"});
  ASSERT_EQ(load_ui_language(), UiLanguage::undecided);
  const CmdError error = cdn_network_error("timed out");
  EXPECT_EQ(load_ui_language(), UiLanguage::english);
  EXPECT_EQ(error.code, "NETWORK_ERROR");
  EXPECT_EQ(error.message, "Network connection failed");
  EXPECT_EQ(error.hint,
            "Unable to reach the official CDN (timed out). Check the network or proxy and retry. Valid checkpoints "
            "will be reused.");
}

TEST(CdnNetworkError, ChineseHintUsesFullWidthParentheses) {
  store_ui_language(false);
  const CmdError error = cdn_network_error_text("连接被重置");
  EXPECT_EQ(error.message, "网络连接失败");
  EXPECT_EQ(error.hint, "无法连接到官方下载源（连接被重置）。请检查网络或代理后重试。助手会复用仍然有效的下载进度。");
}

}  // namespace
}  // namespace qn
