/*
 * Asks for the newest release version and opens the files of a release. fetch_latest_release tries
 * the release service first and the repository second; each question uses its own short-lived
 * client and turns any failure into an empty result, which is what lets the next source take over.
 * Both answers pass through parse_release_tag, so a version from either source has the same form.
 * open_release_file works differently: it uses the shared download client and reports failures as
 * errors.
 */
#include "upkeep/release_query.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/product_config.hpp"
#include "core/text_util.hpp"
#include "core/try.hpp"
#include "core/versions.hpp"
#include "strict_json/record_reader.hpp"
#include "net/curl_client.hpp"
#include "net/service_hosts.hpp"
#include "net/url.hpp"

namespace qn::upkeep {

// Either field may be absent; version_of_latest_answer decides which one counts.
struct SiteLatestPayload {
  std::optional<std::string> tag;
  std::optional<std::string> version;
};

const strict_json::JsonRecord<SiteLatestPayload>& json_record(std::type_identity<SiteLatestPayload>) {
  // Both tables are static, so the returned reference and the fields the record refers to stay
  // valid after the call.
  static constexpr strict_json::JsonField<SiteLatestPayload> fields[] = {
      strict_json::json_field<&SiteLatestPayload::tag>("tag"),
      strict_json::json_field<&SiteLatestPayload::version>("version"),
  };
  static constexpr strict_json::JsonRecord<SiteLatestPayload> record{"SiteLatestPayload",
                                                                 strict_json::JsonPositional::every_field, fields};
  return record;
}

namespace {

using std::chrono::seconds;

// A release file that stops arriving fails after this long, as a package download does.
constexpr std::chrono::milliseconds k_release_file_stall{25000};

std::string user_agent() { return fmt::format("quillon-installer/{}", k_app_version); }

net::HttpRequest get_request(std::string url) {
  net::HttpRequest request;
  request.url = std::move(url);
  return request;
}

// Built for each question and dropped after it; the program's name and version as agent.
std::expected<std::unique_ptr<net::HttpClient>, std::string> latest_release_client(seconds connect, seconds overall,
                                                                                      std::size_t max_redirects) {
  return net::make_curl_client({.connect_timeout = connect,
                                    .overall_timeout = overall,
                                    .idle_per_host = std::nullopt,
                                    .http1_only = false,
                                    .user_agent = user_agent(),
                                    .redirects = net::RedirectRule::general,
                                    .max_redirects = max_redirects});
}

// The overall limits are 4 seconds here and 5 for the repository, so a caller may wait about 9
// seconds when neither answers.
std::optional<std::string> ask_release_service() {
  auto client = latest_release_client(seconds(3), seconds(4), 10);
  if (!client) return std::nullopt;
  const std::string url = fmt::format("https://{}/api/latest?installer=1", net::k_releases_host);
  auto response = (*client)->fetch(get_request(url), net::k_document_cap);
  // A body is read as an answer only under a 2xx status, so an error page never reaches the
  // parser.
  if (!response || response->head.status < 200 || response->head.status > 299) return std::nullopt;
  return version_of_latest_answer(response->body);
}

std::optional<std::string> ask_repository() {
  // The redirect is the answer: it is not followed.
  auto client = latest_release_client(seconds(4), seconds(5), 0);
  if (!client) return std::nullopt;
  // Only the head matters: the redirect is the answer, and its body is never read.
  auto stream = (*client)->open(get_request(fmt::format("{}/releases/latest", net::k_repo_page)), {});
  if (!stream) return std::nullopt;
  const net::HttpHead& head = (*stream)->head();
  // With redirects switched off, the 3xx response itself arrives here; any other status, even 200,
  // holds no answer.
  if (head.status < 300 || head.status > 399) return std::nullopt;
  const auto location = head.header("location");
  if (!location) return std::nullopt;
  return version_of_latest_location(*location);
}

// Accepts tab and the bytes 32 to 126. The unsigned cast makes the test independent of whether
// char is signed, so bytes from 128 up are refused either way.
bool is_visible_ascii(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 32 || byte > 126)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> parse_release_tag(std::string_view text) {
  std::string_view rest = trim_ws(text);
  while (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) rest.remove_prefix(1);
  // The comparison serves only as a test of form: its order is ignored, and an empty result means
  // the text is no version. For example, " v1.4.0 " gives 1.4.0, and a lone v gives nothing.
  if (rest.empty() || !compare_versions(rest, "0.0.0")) return std::nullopt;
  return std::string(rest);
}

std::optional<std::string> version_of_latest_answer(std::string_view body) {
  auto payload = strict_json::read_json_document<SiteLatestPayload>(body);
  if (!payload) return std::nullopt;
  // The version field wins, but one that cannot be read falls through to the tag: version "latest"
  // with tag "v1.4.0" gives 1.4.0.
  if (payload->version) {
    if (auto version = parse_release_tag(*payload->version)) return version;
  }
  if (payload->tag) return parse_release_tag(*payload->tag);
  return std::nullopt;
}

std::optional<std::string> version_of_latest_location(std::string_view location) {
  if (!is_visible_ascii(location)) return std::nullopt;
  const std::string_view value = trim_ws(location);
  constexpr std::string_view marker = "/releases/tag/";
  const size_t found = value.find(marker);
  if (found == std::string_view::npos) return std::nullopt;
  const std::string_view after = value.substr(found + marker.size());
  // The tag ends at the next slash, question mark or hash, or at the end of the text:
  // /releases/tag/v1.4.0?x=1 gives 1.4.0.
  return parse_release_tag(after.substr(0, after.find_first_of("/?#")));
}

std::optional<std::string> fetch_latest_release() {
  if (auto version = ask_release_service()) return version;
  return ask_repository();
}

// Expects the version without its v, as parse_release_tag returns it, because the format adds one;
// passing v1.4.0 would give a folder ending in vv1.4.0.
std::string release_base_url(std::string_view version) {
  return fmt::format("{}/releases/download/v{}", net::k_repo_page, version);
}

Result<std::unique_ptr<net::HttpStream>> open_release_file(std::string_view base_url, std::string_view name) {
  // The client is shared and only borrowed here; the stream goes to the caller.
  net::HttpClient* client = QN_TRY(net::shared_client(net::ClientKind::download));
  const std::string url = fmt::format("{}/{}", base_url, name);
  auto stream = client->open(get_request(url),
                             {.should_stop = nullptr,
                              .slice = std::chrono::milliseconds(200),
                              .head_stall_limit = k_release_file_stall,
                              .body_stall_limit = k_release_file_stall});
  if (!stream) return std::unexpected(cdn_network_error(stream.error().text));
  const long status = (*stream)->head().status;
  // Judged from the head, before any of the body is read, so the caller never takes an error page
  // for the file. The message names only the host, not the whole address.
  if (status < 200 || status > 299) {
    return std::unexpected(cdn_network_error(fmt::format("request to {} failed: HTTP {}", net::host_for_display(url), status)));
  }
  return std::move(*stream);
}

}  // namespace qn::upkeep
