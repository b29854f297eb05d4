#pragma once
// The host names of the services the assistant talks to. They are build settings (CMake cache
// options of the same names); every rule that names a host binds whatever stands here. Hosts
// we do not know for certain are placeholders under the reserved .invalid domain, so that
// nothing ever reaches a stranger's server.
#include <string_view>

#ifndef QN_HOST_VENDOR_CDN
#define QN_HOST_VENDOR_CDN "pavik-cdn.ostrel.invalid"
#endif
#ifndef QN_HOST_STORE_CATALOG
#define QN_HOST_STORE_CATALOG "displaycatalog.mp.microsoft.com"
#endif
#ifndef QN_HOST_STORE_CONTENT
#define QN_HOST_STORE_CONTENT "sfs.store-content.invalid"
#endif
#ifndef QN_STORE_DELIVERY_DOMAIN
#define QN_STORE_DELIVERY_DOMAIN "delivery.store-cdn.invalid"
#endif
#ifndef QN_HOST_STORE_DOWNLOAD
#define QN_HOST_STORE_DOWNLOAD "dl.delivery.store-cdn.invalid"
#endif
#ifndef QN_HOST_RELEASES
#define QN_HOST_RELEASES "releases.vemnu.invalid"
#endif
#ifndef QN_REPO_PAGE
#define QN_REPO_PAGE "https://git.vemnu.invalid/vemnu/quillon-installer"
#endif

namespace qn::net {

inline constexpr std::string_view k_vendor_cdn_host = QN_HOST_VENDOR_CDN;
inline constexpr std::string_view k_store_catalog_host = QN_HOST_STORE_CATALOG;
inline constexpr std::string_view k_store_content_host = QN_HOST_STORE_CONTENT;
inline constexpr std::string_view k_releases_host = QN_HOST_RELEASES;
// The assistant's repository (scheme, host and path): its latest-release page and the release
// download folders hang below it.
inline constexpr std::string_view k_repo_page = QN_REPO_PAGE;

// Store delivery trust rules: a trusted delivery host ends with "." and the domain; the
// download host lies inside it. Hosts containing a plain-HTTP family marker serve packages
// over plain HTTP; the HTTPS family markers name their HTTPS counterparts.
inline constexpr std::string_view k_store_delivery_domain = QN_STORE_DELIVERY_DOMAIN;
inline constexpr std::string_view k_store_download_host = QN_HOST_STORE_DOWNLOAD;
inline constexpr std::string_view k_plain_http_marker_1 = ".tlu.plain.";
inline constexpr std::string_view k_plain_http_marker_2 = ".au.plain.";
inline constexpr std::string_view k_https_marker_1 = ".tlu.secure.";
inline constexpr std::string_view k_https_marker_2 = ".au.secure.";

}  // namespace qn::net
