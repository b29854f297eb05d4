/*
 * Exercises the download of the offline licence document against a simulated CDN. Each test first
 * calls serve(), which starts a world beside the machine root with one licence answer and an
 * optional list of faults; until then world_ is empty. The test then runs the fetch towards dest_
 * and compares the returned error, the bytes on disk and the names left in the destination folder.
 */
#include "install/offline_license.hpp"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "install_fixture.hpp"
#include "net/service_hosts.hpp"
#include "world.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Starts with a UTF-8 byte order mark and ends its lines with CRLF, so a fetch that strips the
// mark or normalises line ends fails the byte comparison.
const std::string k_license =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<License xmlns=\"urn:x\"><Binding>9QHV</Binding></License>\r\n";
const CmdError k_bad_license{"BAD_LICENSE", "Invalid license document", ""};

// A licence document of exactly `size` bytes.
std::string license_of_size(std::size_t size) {
  const std::string head = "<License>";
  const std::string tail = "</License>";
  // The subtraction is unsigned, so size must be at least 19, the length of both tags; 100 gives
  // 81 filler letters.
  return head + std::string(size - head.size() - tail.size(), 'a') + tail;
}

class FetchOfflineLicense : public test::InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    // libcurl takes proxies from these variables, and a developer's own proxy would draw the
    // requests away from the local world.
    for (const char* name : {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy",
                             "NO_PROXY", "no_proxy"}) {
      ::unsetenv(name);
    }
  }

  // Returns void because ASSERT_TRUE can only be used in a function without a result.
  void serve(json license, json faults = json::array()) {
    world::World::Options options;
    options.root = m_.root().parent_path() / "world";
    // nlohmann::json turns a braced list of pairs that start with a string into an object, so the
    // extra brace level around a single pair matters.
    options.scenario = {{"cdn", {{"license", std::move(license)}}}, {"faults", std::move(faults)}};
    options.machine = m_.root();
    options.lifetime = std::chrono::seconds(60);
    auto started = world::World::start(std::move(options));
    ASSERT_TRUE(started.has_value()) << started.error();
    world_ = std::move(*started);
  }

  // The folder must exist, or the iterator throws. Entries come in no fixed order, so comparing
  // with a literal list suits a single expected name.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dest_.parent_path())) names.push_back(entry.path().filename().string());
    return names;
  }

  std::unique_ptr<world::World> world_;
  // The fetch has to create both missing folder levels itself. The base class builds m_ before
  // this initialiser runs.
  fs::path dest_ = m_.root().parent_path() / "out" / "deeper" / "Quillon-License.xml";
};

TEST_F(FetchOfflineLicense, StoresTheDocumentByteForByteInANewFolder) {
  serve({{"text", k_license}});
  auto fetched = install::fetch_offline_license(dest_);
  ASSERT_TRUE(fetched) << fetched.error().message << ": " << fetched.error().hint;
  EXPECT_EQ(test::read_file(dest_), k_license);
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"Quillon-License.xml"})) << "no temporary file is left";

  const auto requests = world_->requests();
  // Fatal, because the checks below index the first request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/pavik-app-prod/Quillon-License.xml");
  EXPECT_EQ(requests[0].endpoint, "cdn.license");
}

TEST_F(FetchOfflineLicense, ReplacesAnExistingFileAndALinkWithoutFollowingIt) {
  serve({{"text", k_license}});
  fs::create_directories(dest_.parent_path());
  test::write_file(dest_, "old licence");
  ASSERT_TRUE(install::fetch_offline_license(dest_));
  EXPECT_EQ(test::read_file(dest_), k_license);

  // A link planted under the name (an elevated copy writes into the user's folder): the link
  // is replaced, its target untouched.
  const fs::path target = m_.root().parent_path() / "precious.txt";
  test::write_file(target, "keep me");
  fs::remove(dest_);
  fs::create_symlink(target, dest_);
  ASSERT_TRUE(install::fetch_offline_license(dest_));
  // is_symlink looks at the link itself, while reading dest_ would follow it and see the new bytes
  // even if they had been written through the link.
  EXPECT_FALSE(fs::is_symlink(dest_));
  EXPECT_EQ(test::read_file(dest_), k_license);
  EXPECT_EQ(test::read_file(target), "keep me");
}

TEST_F(FetchOfflineLicense, TheSizeLimitIsOneMebibyte) {
  serve({{"text", license_of_size(install::k_license_size_limit)}});
  ASSERT_TRUE(install::fetch_offline_license(dest_));
  EXPECT_EQ(fs::file_size(dest_), install::k_license_size_limit);

  ASSERT_TRUE(world_->set_scenario({{"cdn", {{"license", {{"text", license_of_size(install::k_license_size_limit + 1)}}}}}}));
  // Removes the accepted document, so that the last check proves the refused one wrote nothing.
  fs::remove(dest_);
  EXPECT_EQ(install::fetch_offline_license(dest_), std::unexpected(k_bad_license));
  EXPECT_FALSE(fs::exists(dest_));
}

TEST_F(FetchOfflineLicense, ADocumentThatIsNoLicenceIsRefusedAndNothingIsWritten) {
  serve({{"text", "<!DOCTYPE License><License>x</License>"}});
  fs::create_directories(dest_.parent_path());
  test::write_file(dest_, "previous");
  EXPECT_EQ(install::fetch_offline_license(dest_), std::unexpected(k_bad_license));
  // The old content survives, so the document is judged before the existing file is replaced.
  EXPECT_EQ(test::read_file(dest_), "previous");
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"Quillon-License.xml"}));
}

TEST_F(FetchOfflineLicense, HttpAndTransportFailuresAreNetworkErrors) {
  serve({{"text", k_license}}, json::array({{{"endpoint", "cdn.license"}, {"kind", "status"}, {"status", 404}, {"times", 1}}}));
  auto missing = install::fetch_offline_license(dest_);
  EXPECT_EQ(missing, std::unexpected(cdn_network_error("request to " + std::string(net::k_vendor_cdn_host) +
                                                       " failed: HTTP 404")));

  // libcurl sends a request again once when a kept connection closes unanswered.
  ASSERT_TRUE(world_->add_fault({{"endpoint", "cdn.license"}, {"kind", "close"}, {"times", 2}}));
  // Two closes cover the first attempt and its repeat, so the failure reaches the caller.
  auto closed = install::fetch_offline_license(dest_);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().code, "NETWORK_ERROR");
  // Looks for the host alone, leaving the rest of the transport text open.
  EXPECT_NE(closed.error().hint.find(std::string(net::k_vendor_cdn_host)), std::string::npos) << closed.error().hint;
  EXPECT_FALSE(fs::exists(dest_));

  ASSERT_TRUE(install::fetch_offline_license(dest_)) << "the faults are used up";
}

TEST_F(FetchOfflineLicense, ANoLicenceOnTheCdnIsANotFound) {
  // A null licence means the CDN has no document; the code is the same as for a closed connection.
  serve(nullptr);
  auto missing = install::fetch_offline_license(dest_);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "NETWORK_ERROR");
}

TEST_F(FetchOfflineLicense, FolderAndFileFailuresAreIoErrors) {
  serve({{"text", k_license}});
  const fs::path blocker = m_.root().parent_path() / "blocker";
  test::write_file(blocker, "a file where a folder should be");
  // Creating a folder below a regular file fails with ENOTDIR, which is 20 on Linux.
  auto no_folder = install::fetch_offline_license(blocker / "sub" / "Quillon-License.xml");
  EXPECT_EQ(no_folder, std::unexpected(CmdError{"IO_ERROR", "Unable to create directory", "Not a directory (os error 20)"}));

  fs::create_directories(dest_);  // a folder under the file's name
  auto no_file = install::fetch_offline_license(dest_);
  ASSERT_FALSE(no_file);
  EXPECT_EQ(no_file.error().code, "IO_ERROR");
  EXPECT_EQ(no_file.error().message, "Failed to write file");
  EXPECT_EQ(no_file.error().hint, "Is a directory (os error 21)");
  // The one name is the blocking folder itself, so the failed write left no temporary file beside
  // it.
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"Quillon-License.xml"}));
}

}  // namespace
}  // namespace qn
