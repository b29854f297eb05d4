#pragma once
// Debian's nginx as the vendor CDN: a web server nobody here wrote, serving the package with
// sendfile over TLS from a certificate of a fresh test authority that the simulated machine
// trusts. Ranges off means no ETag, so the engine's own probe picks the single stream. A
// per-connection rate puts nginx's stream proxy in front (`proxy_download_rate` holds each
// TCP connection; `limit_rate` would count per request and never bind on short ranges).
#include <expected>
#include <memory>
#include <string>

#include "served_world.hpp"

namespace qn::bench {

std::expected<std::unique_ptr<ServedWorld>, std::string> start_nginx(const BenchFolders& folders, const WorldSetup& setup,
                                                                     int serial);

}  // namespace qn::bench
