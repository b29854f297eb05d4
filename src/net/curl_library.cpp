#include "net/curl_library.hpp"

#include <dlfcn.h>

#include <bit>
#include <cstdlib>

#include <fmt/format.h>

namespace qn::net {
namespace {

template <class Function>
bool resolve(void* handle, const char* symbol, Function& slot) {
  void* address = ::dlsym(handle, symbol);
  if (address == nullptr) return false;
  slot = std::bit_cast<Function>(address);
  return true;
}

std::string last_load_error() {
  const char* text = ::dlerror();
  return text != nullptr ? text : "unknown error";
}

// The one libcurl of the process. It is sound as process state because it is written once,
// under the function-local static's own lock, and never changes afterwards: the library stays
// loaded (curl_global_init is not undone) and the table of functions is read-only from then on.
struct SharedLibrary {
  std::expected<CurlLibrary, std::string> library;

  SharedLibrary() : library(load_curl_library("libcurl.so.4")) {
    if (!library) return;
    if (const CURLcode code = library->global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
      library = std::unexpected(fmt::format("the HTTP library could not be initialised: {}", library->easy_strerror(code)));
    }
  }
};

const SharedLibrary& shared() {
  static const SharedLibrary instance;
  return instance;
}

}  // namespace

std::expected<CurlLibrary, std::string> load_curl_library(const char* file) {
  void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::unexpected(fmt::format("the HTTP library could not be loaded: {}", last_load_error()));
  CurlLibrary library;
  const char* missing = nullptr;
#define QN_CURL_RESOLVE(name) \
  if (missing == nullptr && !resolve(handle, "curl_" #name, library.name)) missing = "curl_" #name;
  QN_CURL_FUNCTIONS(QN_CURL_RESOLVE)
#undef QN_CURL_RESOLVE
  if (missing != nullptr) {
    ::dlclose(handle);
    return std::unexpected(fmt::format("the HTTP library {} has no function {}", file, missing));
  }
  return library;
}

std::expected<const CurlLibrary*, std::string> shared_curl_library() {
  const auto& library = shared().library;
  if (!library) return std::unexpected(library.error());
  return &*library;
}

const CurlLibrary& curl() {
  const auto& library = shared().library;
  // Only code holding a handle from the library gets here, so the load has succeeded.
  if (!library) std::abort();
  return *library;
}

}  // namespace qn::net
