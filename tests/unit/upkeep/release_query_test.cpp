/*
 * Checks how the latest version is found: fetch_latest_release asks the release service first and,
 * when that answer is unusable, reads the version from the redirect the repository sends. The
 * parsing steps are tested on plain strings, then the whole path runs against a local world that
 * records requests and can inject faults. Tests call serve() to set the scenario and forget
 * earlier requests, then fetch, then look at which endpoints were asked and in what order. Opening
 * a file of a release is covered at the end.
 */
#include "upkeep/release_query.hpp"

#include <stdlib.h>

#include <chrono>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "net/service_hosts.hpp"
#include "support/sim_machine.hpp"
#include "world.hpp"

namespace qn::upkeep {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::optional;
using std::string;

TEST(ParseReleaseTag, StripsBlanksAndEveryLeadingVAndKeepsTheVersionAsWritten) {
  // Two-part versions such as 2.0 pass here, so this parser is looser than is_valid_version.
  // Blanks include the no-break space U+00A0 and the ideographic space U+3000, not just the ASCII
  // ones.
  const std::pair<const char*, optional<string>> cases[] = {
      {"v1.9.2", "1.9.2"}, {" V1.9.3 ", "1.9.3"}, {"vV2.0.1", "2.0.1"}, {"2.0", "2.0"},
      {"1.10.0", "1.10.0"}, {"", std::nullopt},   {"   ", std::nullopt},  {"v", std::nullopt},
      {"2.0.0-beta", std::nullopt}, {"latest", std::nullopt}, {"\u00a0v1.2.3\u3000", "1.2.3"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_release_tag(text), expected) << text;
}

TEST(LatestAnswer, VersionWinsAndAnUnreadableVersionFallsBackToTheTag) {
  // A value that is null or does not parse counts as missing and the tag is tried next. Broken
  // JSON is different: text after the object or a repeated key discards the whole answer, although
  // a trailing blank is harmless.
  const std::pair<const char*, optional<string>> cases[] = {
      {R"({"version":"1.9.2","tag":"v1.9.3"})", "1.9.2"},
      {R"({"version":"latest","tag":"v1.9.3"})", "1.9.3"},
      {R"({"tag":" V1.9.3 "})", "1.9.3"},
      {R"({"version":null,"tag":"v1.9.4","other":[1,2]})", "1.9.4"},
      {R"({"version":"1.9.2"} x)", std::nullopt},
      {R"({"version":"1.9.2","version":"1.9.3"})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"version":null,"tag":null})", std::nullopt},
      {R"({"version":192})", std::nullopt},
      {R"({"version":"1.9.2"} )", "1.9.2"},
      {"", std::nullopt},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(version_of_latest_answer(body), expected) << body;
}

TEST(LatestLocation, TheTagEndsAtASlashQueryOrFragment) {
  const std::string repo = "https://git.example.invalid/o/r";
  // Blanks around the location, a trailing tab included, are trimmed, but a control character or a
  // non-ASCII byte that stays in the tag makes it unreadable. The path must contain /releases/tag/
  // followed by something.
  const std::pair<string, optional<string>> cases[] = {
      {repo + "/releases/tag/v2.0.0", "2.0.0"},
      {repo + "/releases/tag/v2.0.0/", "2.0.0"},
      {repo + "/releases/tag/v2.0.0#notes", "2.0.0"},
      {repo + "/releases/tag/v1.10.0?ref=x", "1.10.0"},
      {"  " + repo + "/releases/tag/v1.2.3  ", "1.2.3"},
      {repo + "/releases/tag/", std::nullopt},
      {repo + "/releases/v2.0.0", std::nullopt},
      {repo + "/releases/tag/v2.0.0\x01", std::nullopt},
      {repo + "/releases/tag/v2.0.0\xc3\xa9", std::nullopt},
      {repo + "/releases/tag/v2.0.0\t", "2.0.0"},
  };
  for (const auto& [location, expected] : cases) EXPECT_EQ(version_of_latest_location(location), expected) << location;
}

TEST(ReleaseBase, IsTheRepositoryDownloadFolderOfTheVersion) {
  // The argument is the bare version; the leading v of the tag is put back when the address is
  // built.
  EXPECT_EQ(release_base_url("1.9.2"), std::string(net::k_repo_page) + "/releases/download/v1.9.2");
}

// The release service and the repository stood in for by the loopback world.
class ReleaseWorld : public ::testing::Test {
 protected:
  ReleaseWorld() {
    machine_.enter();
    for (const char* name : {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"}) {
      ::unsetenv(name);
    }
  }

  // The start is here and not in the constructor because ASSERT_TRUE returns from the function
  // with a void return, which a constructor does not allow.
  void SetUp() override {
    world::World::Options options;
    options.root = machine_.root().parent_path() / "world";
    options.machine = machine_.root();
    options.lifetime = std::chrono::seconds(120);
    auto started = world::World::start(std::move(options));
    ASSERT_TRUE(started.has_value()) << started.error();
    world_ = std::move(*started);
  }

  // Replaces the whole scenario, so nothing from an earlier call stays in force. Clearing the
  // request log afterwards makes later counts cover just the fetches made since this call.
  void serve(json releases, json faults = json::array()) {
    auto set = world_->set_scenario({{"releases", std::move(releases)}, {"faults", std::move(faults)}});
    ASSERT_TRUE(set) << set.error();
    world_->clear_requests();
  }

  // Keeps the order of arrival and any repeats, so comparing with an expected list also proves
  // that no extra request was made.
  std::vector<string> endpoints() const {
    std::vector<string> names;
    for (const auto& request : world_->requests()) names.push_back(request.endpoint);
    return names;
  }

  test::SimMachine machine_;
  std::unique_ptr<world::World> world_;
};

TEST_F(ReleaseWorld, TheServiceAnswerIsTakenWithTheProgramsUserAgentAndTheRepositoryIsNotAsked) {
  // Three different versions show which source was used: 1.9.2 from the version field, 1.9.3 from
  // the service's tag, 2.0.0 from the repository.
  serve({{"latest", {{"version", "1.9.2"}, {"tag", "v1.9.3"}}}, {"tag", "v2.0.0"}});
  EXPECT_EQ(fetch_latest_release(), "1.9.2");
  const auto requests = world_->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/latest?installer=1");
  EXPECT_EQ(requests[0].headers.at("User-Agent"), "quillon-installer/1.9.1");
}

TEST_F(ReleaseWorld, AnUnusableServiceAnswerLeadsToTheRepositoryRedirect) {
  // The object in front is complete and readable, so accepting it would give 1.9.2 instead of the
  // fallback's 2.0.0.
  const json trailing = {{"endpoint", "releases.latest"}, {"kind", "body"}, {"body", R"({"version":"1.9.2"} more)"}};
  // Both values are equal, which shows that the repetition itself is refused, not a conflict
  // between the two.
  const json twice = {{"endpoint", "releases.latest"}, {"kind", "body"}, {"body", R"({"version":"1.9.2","version":"1.9.2"})"}};
  const json failing = {{"endpoint", "releases.latest"}, {"kind", "status"}, {"status", 500}};
  const json closed = {{"endpoint", "releases.latest"}, {"kind", "close"}};
  // The first two scenarios give the service no usable version. The others hold a good 1.9.2 that
  // a fault then spoils, so a result of 2.0.0 can come from the repository alone.
  const std::pair<json, json> cases[] = {
      {{{"tag", "v2.0.0"}}, json::array()},
      {{{"latest", {{"version", nullptr}, {"tag", nullptr}}}, {"tag", "v2.0.0"}}, json::array()},
      {{{"latest", {{"version", "1.9.2"}}}, {"tag", "v2.0.0"}}, json::array({trailing})},
      {{{"latest", {{"version", "1.9.2"}}}, {"tag", "v2.0.0"}}, json::array({twice})},
      {{{"latest", {{"version", "1.9.2"}}}, {"tag", "v2.0.0"}}, json::array({failing})},
      {{{"latest", {{"version", "1.9.2"}}}, {"tag", "v2.0.0"}}, json::array({closed})},
  };
  for (const auto& [releases, faults] : cases) {
    serve(releases, faults);
    EXPECT_EQ(fetch_latest_release(), "2.0.0") << releases.dump() << faults.dump();
    EXPECT_EQ(endpoints(), (std::vector<string>{"releases.latest", "repo.latest"})) << releases.dump();
    // Index 1 is the repository's request, since the service is asked first; it must carry the
    // same User-Agent.
    const auto requests = world_->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].headers.at("User-Agent"), "quillon-installer/1.9.1");
  }
}

TEST_F(ReleaseWorld, OnlyTheRedirectItselfCountsAndItIsNotFollowed) {
  const json page_answer = {{"endpoint", "repo.latest"}, {"kind", "body"}, {"body", "<html>v2.0.0</html>"}};
  const json bare_location = {{"endpoint", "repo.latest"}, {"kind", "headers"}, {"headers", {{"Location", nullptr}}}};
  // No latest entry is given in this test, so the service has nothing to offer and the result
  // depends on the repository's answer alone.
  serve({{"tag", "v2.0.0"}}, json::array({page_answer}));
  // The page body does contain v2.0.0, but the body is not searched for a version.
  EXPECT_EQ(fetch_latest_release(), std::nullopt);
  serve({{"tag", "v2.0.0"}}, json::array({bare_location}));
  EXPECT_EQ(fetch_latest_release(), std::nullopt);
  // This redirect is intact; its tag is refused by the same rule that rejects 2.0.0-beta above.
  serve({{"tag", "v2.0.0-beta"}});
  EXPECT_EQ(fetch_latest_release(), std::nullopt);
  serve(json::object());
  EXPECT_EQ(fetch_latest_release(), std::nullopt);
  // The tag page the redirect names is never asked for.
  serve({{"tag", "v3.1.0"}});
  EXPECT_EQ(fetch_latest_release(), "3.1.0");
  // A followed redirect would show up as a third request.
  EXPECT_EQ(endpoints(), (std::vector<string>{"releases.latest", "repo.latest"}));
}

TEST_F(ReleaseWorld, ASlowServiceIsGivenUpAfterItsTimeLimit) {
  // The delayed answer would be a valid 1.9.2, so getting 2.0.1 means that the wait was cut short.
  serve({{"latest", {{"version", "1.9.2"}}}, {"tag", "v2.0.1"}},
        json::array({{{"endpoint", "releases.latest"}, {"kind", "delay"}, {"ms", 6000}}}));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch_latest_release(), "2.0.1");
  const auto spent = std::chrono::steady_clock::now() - started;
  // The bound covers both requests and lies below the 6000 ms delay, so a fetch that sat out the
  // delay fails here. The steady clock keeps changes of the system time out of the measurement.
  EXPECT_LT(spent, std::chrono::milliseconds(5500));
}

TEST_F(ReleaseWorld, AReleaseFileIsOpenedAndAMissingOneIsANetworkError) {
  // Files are keyed by version and then by name, matching the version folder that release_base_url
  // builds.
  serve({{"files", {{"1.9.2", {{"SHA256SUMS.txt", {{"text", "abc\n"}}}}}}}});
  auto opened = open_release_file(release_base_url("1.9.2"), "SHA256SUMS.txt");
  ASSERT_TRUE(opened) << opened.error().hint;
  // The buffer is larger than the four bytes served, so the count returned by read, not the
  // buffer's size, must set the length of the text.
  char buffer[16] = {};
  auto count = (*opened)->read(std::span(buffer, sizeof buffer));
  ASSERT_TRUE(count);
  EXPECT_EQ(string(buffer, *count), "abc\n");

  // Same release, but a name it does not list: the error has to come from opening, before anything
  // is read.
  auto missing = open_release_file(release_base_url("1.9.2"), "quillon-installer.exe");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "NETWORK_ERROR");
}

}  // namespace
}  // namespace qn::upkeep
