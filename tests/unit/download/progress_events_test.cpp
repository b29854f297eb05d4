/*
 * Pins the JSON that the download events carry and the way they reach the shell. The payloads are
 * compared as whole strings, so key order, number format and left-out keys count as part of the
 * contract. The last test sends events through an App and reads them back from a recording shell.
 */
#include "download/progress_events.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "recording_shell.hpp"

namespace qn::download {
namespace {

// Takes ordered_json on purpose: it keeps keys in the order they were added, where the plain json
// type would sort them.
std::string dump(const nlohmann::ordered_json& value) { return value.dump(); }

TEST(ProgressEvents, ProgressPayload) {
  EXPECT_EQ(dump(download_progress_json({.downloaded = 0, .total = 0, .percent = 0.0, .source = "ostrel"})),
            R"({"downloaded":0,"total":0,"percent":0.0,"source":"ostrel"})");
  EXPECT_EQ(dump(download_progress_json({.downloaded = 3, .total = 8, .percent = 37.5, .source = "store"})),
            R"({"downloaded":3,"total":8,"percent":37.5,"source":"store"})");
  // An absent source drops the key altogether; it is not written as null.
  EXPECT_EQ(dump(download_progress_json({.downloaded = 8, .total = 8, .percent = 100.0, .source = std::nullopt})),
            R"({"downloaded":8,"total":8,"percent":100.0})");
  // A double is written with as many digits as it takes to read the same value back, hence the 6
  // at the end.
  EXPECT_EQ(dump(download_progress_json({.downloaded = 1, .total = 3, .percent = 100.0 / 3.0, .source = std::nullopt})),
            R"({"downloaded":1,"total":3,"percent":33.333333333333336})");
  // JSON has no NaN and the library writes null in its place, so a receiver of percent has to
  // expect null.
  EXPECT_EQ(dump(download_progress_json(
                {.downloaded = 1, .total = 0, .percent = std::numeric_limits<double>::quiet_NaN(), .source = std::nullopt})),
            R"({"downloaded":1,"total":0,"percent":null})");
}

TEST(ProgressEvents, StatusPayload) {
  EXPECT_EQ(dump(download_status_json({.phase = StatusPhase::retrying, .retry = 1, .max_retries = 8, .delay_ms = 1500, .saved = 42})),
            R"({"phase":"retrying","retry":1,"max_retries":8,"delay_ms":1500,"saved":42})");
  for (auto [phase, name] : std::vector<std::pair<StatusPhase, std::string>>{{StatusPhase::fallback, "fallback"},
                                                                              {StatusPhase::restarting, "restarting"},
                                                                              {StatusPhase::transferring, "transferring"}}) {
    EXPECT_EQ(download_status_json({.phase = phase, .retry = 0, .max_retries = 8, .delay_ms = 0, .saved = 0})["phase"], name);
  }
}

TEST(ProgressEvents, EmittedThroughTheShellInOrder) {
  App app;
  auto shell = std::make_unique<test::RecordingShell>();
  // The shell is moved into the app below, so this plain pointer is the test's only way back to
  // it. It stays valid while the app, declared first, owns the shell.
  auto* recorded = shell.get();
  // An event sent with no shell attached is dropped, not queued, which is why two events are
  // expected below and not three.
  emit_download_progress(app, {.downloaded = 1, .total = 2, .percent = 50.0, .source = "ostrel"});  // no shell yet
  app.attach_shell(std::move(shell));
  emit_download_progress(app, {.downloaded = 1, .total = 2, .percent = 50.0, .source = "ostrel"});
  emit_download_status(app, {.phase = StatusPhase::fallback, .retry = 2, .max_retries = 8, .delay_ms = 0, .saved = 7});
  const auto events = recorded->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "download-progress");
  EXPECT_EQ(events[0].payload, R"({"downloaded":1,"total":2,"percent":50.0,"source":"ostrel"})");
  EXPECT_EQ(events[1].name, "download-status");
  EXPECT_EQ(events[1].payload, R"({"phase":"fallback","retry":2,"max_retries":8,"delay_ms":0,"saved":7})");
}

}  // namespace
}  // namespace qn::download
