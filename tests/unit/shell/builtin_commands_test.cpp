#include "shell/builtin_commands.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/product_config_builder.hpp"

namespace qn::shell {
namespace {

class BuiltinCommandsTest : public ::testing::Test {
 protected:
  std::expected<nlohmann::ordered_json, std::string> call(std::string_view window, std::string command,
                                                           nlohmann::json args = nlohmann::json::object()) {
    WindowFacts facts{[] { return true; }, [] { return std::string("Quillon"); }, [] { return std::pair{940, 620}; },
                      [] { return 1; }};
    return run_builtin(BuiltinContext{context_, window, listeners_, facts}, IpcCall{std::move(command), std::move(args)});
  }
  AppContext context_ = build_app_context();
  EventListeners listeners_;
};

TEST_F(BuiltinCommandsTest, TheWindowsDocumentsGetTheEventChannelAndReadOnlyFacts) {
  EXPECT_EQ(*call("main", "plugin:app|version"), "1.9.1");
  EXPECT_EQ(*call("main", "plugin:app|identifier"), "org.vemnu.quillon-installer");
  EXPECT_EQ(*call("main", "plugin:window|is_visible"), true);
  EXPECT_EQ(call("main", "plugin:window|inner_size")->dump(), R"({"width":940,"height":620})");
  EXPECT_EQ(*call("main", "plugin:app|name"), "quillon-installer");
  EXPECT_EQ(*call("main", "plugin:window|title"), "Quillon");
  EXPECT_EQ(*call("main", "plugin:window|scale_factor"), 1);

  ASSERT_TRUE(call("main", "plugin:event|listen", {{"event", "download-done"}}));
  ASSERT_TRUE(call("main", "plugin:event|listen", {{"event", "download-done"}}));
  EXPECT_TRUE(listeners_.wanted("download-done"));
  ASSERT_TRUE(call("main", "plugin:event|unlisten", {{"event", "download-done"}}));
  EXPECT_TRUE(listeners_.wanted("download-done"));
  ASSERT_TRUE(call("main", "plugin:event|unlisten", {{"event", "download-done"}}));
  EXPECT_FALSE(listeners_.wanted("download-done"));
  EXPECT_FALSE(call("main", "plugin:event|listen", {{"event", ""}}));
  EXPECT_FALSE(call("main", "plugin:event|listen"));
}

TEST_F(BuiltinCommandsTest, WhatTheCapabilityDoesNotListIsRefused) {
  for (const char* command : {"plugin:window|show", "plugin:window|hide", "plugin:window|close", "plugin:window|set_title",
                              "plugin:window|set_size", "plugin:webview|create_webview_window", "plugin:dialog|message",
                              "plugin:dialog|confirm", "plugin:event|nonsense"}) {
    auto answer = call("main", command);
    ASSERT_FALSE(answer) << command;
    EXPECT_EQ(answer.error(), std::string(command) + " not allowed on window main by its capability");
  }
  // Another window's documents have no capability at all.
  EXPECT_FALSE(call("other", "plugin:app|version"));
}

TEST_F(BuiltinCommandsTest, TheCapabilityGrantsTheNineDefaultSets) {
  const Capability* capability = capability_for(context_, "main");
  ASSERT_NE(capability, nullptr);
  EXPECT_EQ(capability->windows, std::vector<std::string>{"main"});
  EXPECT_TRUE(capability->local_documents_only);
  EXPECT_EQ(capability->permission_sets,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
  // Of what the sets grant, this shell has the event channel, the application facts and the
  // window's read-only facts; nothing that shows, hides, moves, resizes or closes the window.
  EXPECT_EQ(capability->allowed_commands,
            (std::vector<std::string>{"plugin:event|listen", "plugin:event|unlisten", "plugin:app|name",
                                      "plugin:app|version", "plugin:app|identifier", "plugin:window|is_visible",
                                      "plugin:window|title", "plugin:window|inner_size", "plugin:window|scale_factor"}));
  EXPECT_TRUE(resolve_permission_sets({"core:menu:default"}).empty());
  EXPECT_EQ(resolve_permission_sets({"core:event:default"}),
            (std::vector<std::string>{"plugin:event|listen", "plugin:event|unlisten"}));
}

}  // namespace
}  // namespace qn::shell
