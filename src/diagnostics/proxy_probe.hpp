#pragma once
// The `proxy` item of the diagnostics report: whether any proxy is configured. Only that it is
// configured is ever reported, never an address.
#include "diagnostics/check_item.hpp"
#include "diagnostics/run_language.hpp"

namespace qn::diagnostics {

// ProxyEnable (a DWORD other than 0) or AutoConfigURL (not blank) in the user's Internet
// Settings, else a non-empty HTTPS_PROXY, HTTP_PROXY or ALL_PROXY.
bool detect_proxy();

// `net_ok`: the check list's `net` item passed, so the proxy evidently works.
EnvCheck proxy_item(bool detected, bool net_ok, RunLanguage lang);

}  // namespace qn::diagnostics
