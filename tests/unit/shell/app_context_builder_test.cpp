#include "shell/product_config_builder.hpp"

#include <gtest/gtest.h>

#include "shell/bridge_script.hpp"

namespace qn::shell {
namespace {

TEST(AppContextBuilder, OneHiddenCentredWindowAndThePolicy) {
  const AppContext context = build_app_context();
  EXPECT_EQ(context.product_name, "Quillon 安装助手");
  EXPECT_EQ(context.identifier, "org.vemnu.quillon-installer");
  ASSERT_EQ(context.windows.size(), 1u);
  const WindowConfig& window = context.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "Quillon 安装助手");
  EXPECT_EQ(std::pair(window.width, window.height), std::pair(940, 620));
  EXPECT_EQ(std::pair(window.min_width, window.min_height), std::pair(720, 540));
  EXPECT_TRUE(window.center);
  EXPECT_FALSE(window.visible);
  EXPECT_EQ(context.security_policy.directives,
            (std::vector<std::string>{"default-src 'self'", "connect-src 'self' ipc: http://ipc.localhost",
                                      "img-src 'self' data:", "style-src 'self' 'unsafe-inline'", "script-src 'self'"}));
  EXPECT_EQ(context.security_policy.exempt_from_hashes, std::vector<std::string>{"style-src"});
  EXPECT_EQ(context.documents.script_hashes, std::vector<std::string>{script_hash(bridge_script())});
  EXPECT_TRUE(context.documents.document_script_hashes.at("/index.html").empty());
}

TEST(BridgeScript, HashIsTheBase64Sha256) {
  EXPECT_EQ(script_hash(""), "sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
  EXPECT_NE(bridge_script().find("__QUILLON_SHELL__"), std::string_view::npos);
}

}  // namespace
}  // namespace qn::shell
