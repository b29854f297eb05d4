#pragma once
// Which service a host name stands for, taken from the product's own host settings, and the
// small URL pieces the world needs for the addresses it hands out.
#include <optional>
#include <string>
#include <string_view>

namespace qn::world {

enum class HostRole { vendor_cdn, store_catalog, store_content, store_delivery, releases, repo, other };

HostRole role_of(std::string_view host);

// The hosts every world serves.
std::string vendor_cdn_host();
std::string store_catalog_host();
std::string store_content_host();
std::string store_download_host();

// A plain-HTTP delivery host rewritten to its HTTPS counterpart, as the product does before it
// fetches; nothing for any other host.
std::optional<std::string> https_counterpart(std::string_view host);

// "scheme://host[:port]/path?query": the lower-case host, and the path without the query.
std::optional<std::string> url_host(std::string_view url);
std::string url_path(std::string_view url);

}  // namespace qn::world
