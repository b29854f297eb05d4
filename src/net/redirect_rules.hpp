#pragma once
// The redirect rules of the clients that follow redirects hop by hop.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qn::net {

// A redirect about to be followed: the next address and every address already requested in
// this request, the first included.
struct RedirectAttempt {
  std::string_view next;
  const std::vector<std::string>& previous;
};

// The rule of the download and Store API clients: at most 10 redirects, http and https only,
// never from https down to http. Nothing: follow; otherwise the reason of the stop.
std::optional<std::string> check_download_redirect(const RedirectAttempt& attempt);

// 301, 302, 303, 307 and 308.
bool is_redirect_status(long status);

// The method of the next hop: 303 turns everything but HEAD into GET, and so do 301 and 302
// for POST, as browsers do; 307 and 308 keep the method and its body.
bool redirect_keeps_method(long status, std::string_view method);

}  // namespace qn::net
