#pragma once
// libcurl, loaded when the network is first used rather than at start-up: it brings some twenty
// libraries of its own (TLS, Kerberos, LDAP, SSH, IDN, ...) that a headless answer such as
// `--version` never needs. <curl/curl.h> still gives the types and the functions' signatures.
#include <expected>
#include <string>

#include <curl/curl.h>

namespace qn::net {

// Every libcurl function the HTTP stack calls, by its name without "curl_".
#define QN_CURL_FUNCTIONS(X)                                                                             \
  X(global_init) X(version_info) X(free) X(easy_init) X(easy_cleanup) X(easy_reset) X(easy_setopt)       \
  X(easy_pause) X(easy_strerror) X(multi_init) X(multi_cleanup) X(multi_setopt) X(multi_add_handle)      \
  X(multi_remove_handle) X(multi_perform) X(multi_poll) X(multi_wakeup) X(multi_info_read)               \
  X(multi_strerror) X(share_init) X(share_cleanup) X(share_setopt) X(slist_append) X(slist_free_all)     \
  X(url) X(url_cleanup) X(url_dup) X(url_get) X(url_set) X(url_strerror)

struct CurlLibrary {
#define QN_CURL_POINTER(name) decltype(&::curl_##name) name = nullptr;
  QN_CURL_FUNCTIONS(QN_CURL_POINTER)
#undef QN_CURL_POINTER
};

// Opens `file` and resolves every function, without initialising the library; the error
// names the file or the missing function. A library that loaded is never unloaded.
std::expected<CurlLibrary, std::string> load_curl_library(const char* file);

// The process's libcurl ("libcurl.so.4"), loaded and globally initialised by the first caller;
// later callers get the same library or the same failure text.
std::expected<const CurlLibrary*, std::string> shared_curl_library();

// The loaded library, for code that holds a handle libcurl made (so shared_curl_library has
// succeeded before it).
const CurlLibrary& curl();

}  // namespace qn::net
