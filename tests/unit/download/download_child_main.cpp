// Runs one vendor CDN download with the engine's retry driver, so that a test can kill a
// download in the middle of its transfer: download_child URL PACKAGE. Prints the outcome (an
// error as its code, message and hint, separated by tabs).
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "core/ui_language.hpp"
#include "download/download_ctx.hpp"
#include "download/download_state.hpp"
#include "download/retry_drivers.hpp"

int main(int argc, char** argv) {
  using namespace qn::download;
  if (argc != 3) return 2;
  qn::store_ui_language(true);  // the English texts, which the tests compare
  DownloadState state;
  DownloadCtx ctx(state);
  // Saved often, so a kill finds recent cursors in segments.json.
  ctx.timings.segment_save_interval = std::chrono::milliseconds(50);
  ctx.log = [](std::string_view text) { std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data()); };
  auto result = download_with_retries(argv[1], argv[2], ctx);
  if (!result) {
    const qn::CmdError& error = result.error();
    std::printf("error %s\t%s\t%s\n", error.code.c_str(), error.message.c_str(), error.hint.c_str());
    return 1;
  }
  std::printf("done %llu\n", static_cast<unsigned long long>(*result));
  return 0;
}
