#include "shell/document_server.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <set>

#include "shell/bridge_script.hpp"
#include "shell/product_config_builder.hpp"

namespace qn::shell {
namespace {

const std::string k_policy_start =
    "default-src 'self'; connect-src 'self' ipc: http://ipc.localhost; img-src 'self' data:; "
    "style-src 'self' 'unsafe-inline'; script-src 'self' '";

// Every document of the real build, through the same function the app's origin answers with.
TEST(DocumentServer, ServesEveryEmbeddedDocumentWithItsTypeAndThePolicyOnHtml) {
  const AppContext context = build_app_context();
  ASSERT_FALSE(context.documents.documents.empty());
  std::set<std::string> types;
  for (const auto& document : context.documents.documents) {
    const ServedDocument served = serve_document(context.documents, context.security_policy, document.path);
    ASSERT_EQ(served.status, 200) << document.path;
    EXPECT_FALSE(served.body.empty()) << document.path;
    const bool html = document.path.ends_with(".html");
    const bool has_policy = !served.headers.empty() && served.headers[0].first == "Content-Security-Policy";
    EXPECT_EQ(has_policy, html) << document.path;
    if (html) {
      EXPECT_EQ(served.content_type, "text/html; charset=utf-8");
      EXPECT_EQ(served.headers[0].second, k_policy_start + script_hash(bridge_script()) + "'");
      EXPECT_NE(served.body.find("crossorigin"), std::string::npos);
    } else {
      EXPECT_TRUE(document.path.starts_with("/assets/")) << document.path;
    }
    types.insert(served.content_type);
  }
  for (const char* type : {"text/html; charset=utf-8", "text/javascript; charset=utf-8", "text/css; charset=utf-8",
                           "image/png"}) {
    EXPECT_TRUE(types.contains(type)) << type;
  }
  EXPECT_FALSE(context.icon_document.empty());
}

TEST(DocumentServer, TheRootIsTheIndexAndUnknownPathsAreNotFound) {
  const AppContext context = build_app_context();
  EXPECT_EQ(request_path_of("/"), "/index.html");
  EXPECT_EQ(request_path_of(""), "/index.html");
  EXPECT_EQ(request_path_of("/assets/x.js?v=1#top"), "/assets/x.js");
  for (const char* path : {"/missing.js", "/assets/", "index.html", "/INDEX.HTML", "/../index.html"}) {
    const ServedDocument served = serve_document(context.documents, context.security_policy, path);
    EXPECT_EQ(served.status, 404) << path;
    EXPECT_TRUE(served.headers.empty()) << path;
  }
}

std::string compressed(std::string_view plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

TEST(DocumentServer, ExemptDirectivesTakeNoHashesAndADamagedDocumentIsNeverServed) {
  const std::string page = compressed("<html></html>");
  const std::string broken = "not brotli at all";
  DocumentTable table;
  table.documents = {{"/a.html", page}, {"/b.js", broken}};
  table.script_hashes = {"sha256-AAA"};
  table.document_script_hashes["/a.html"] = {"sha256-BBB"};
  const SecurityPolicy policy{{"style-src 'self' 'unsafe-inline'", "script-src 'self'"}, {"style-src"}};
  const ServedDocument served = serve_document(table, policy, "/a.html");
  ASSERT_EQ(served.status, 200);
  EXPECT_EQ(served.body, "<html></html>");
  EXPECT_EQ(served.headers[0].second, "style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-AAA' 'sha256-BBB'");
  EXPECT_EQ(serve_document(table, policy, "/b.js").status, 500);
}

TEST(DocumentServer, ContentTypes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/index.html", "text/html; charset=utf-8"}, {"/a/B.JS", "text/javascript; charset=utf-8"},
      {"/x.css", "text/css; charset=utf-8"},       {"/i.png", "image/png"},
      {"/f.woff2", "font/woff2"},                   {"/data.bin", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace qn::shell
