#include "net/curl_library.hpp"

#include <gtest/gtest.h>

namespace qn::net {
namespace {

struct LoadCase {
  const char* file;
  const char* failure;  // a part of the failure text
};

// A library that is missing, or one that is not libcurl, is a failure text rather than a crash
// at the first call.
TEST(CurlLibrary, AFileThatIsNotALoadableLibcurlIsAFailureText) {
  const LoadCase cases[] = {
      {"libqn-no-such-curl.so.4", "the HTTP library could not be loaded: libqn-no-such-curl.so.4"},
      {"libc.so.6", "the HTTP library libc.so.6 has no function curl_global_init"},
  };
  for (const auto& [file, failure] : cases) {
    SCOPED_TRACE(file);
    const auto library = load_curl_library(file);
    ASSERT_FALSE(library);
    EXPECT_NE(library.error().find(failure), std::string::npos) << library.error();
  }
}

TEST(CurlLibrary, TheSystemLibcurlResolvesEveryFunction) {
  const auto library = load_curl_library("libcurl.so.4");
  ASSERT_TRUE(library) << library.error();
#define QN_EXPECT_RESOLVED(name) EXPECT_NE(library->name, nullptr) << #name;
  QN_CURL_FUNCTIONS(QN_EXPECT_RESOLVED)
#undef QN_EXPECT_RESOLVED

  const auto shared = shared_curl_library();
  ASSERT_TRUE(shared) << shared.error();
  EXPECT_EQ(*shared, &curl());
  EXPECT_NE(curl().version_info(CURLVERSION_NOW)->features & CURL_VERSION_SSL, 0);
}

}  // namespace
}  // namespace qn::net
