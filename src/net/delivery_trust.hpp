#pragma once
// Which Store delivery hosts the assistant trusts, which redirects the Store delivery client
// follows, and the check (and HTTPS mapping) of a download address from the content service.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cmd_error.hpp"
#include "net/redirect_rules.hpp"

namespace qn::net {

bool is_trusted_delivery_host(std::string_view host);

// Nothing: follow. Otherwise the plain-English reason of the stop.
std::optional<std::string> check_store_redirect(const RedirectAttempt& attempt);

struct DeliveryUrl {
  std::string url;          // the address that is downloaded
  std::string display_url;  // "https://{host}{path}", for logs and hints
};

Result<DeliveryUrl> validate_delivery_url(std::string_view text);

}  // namespace qn::net
