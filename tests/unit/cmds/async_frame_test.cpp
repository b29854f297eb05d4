/*
 * Tests how background jobs deliver their answers through Reply. Awaited turns the reply callback
 * into a future with a bounded wait, so a lost answer fails the test instead of hanging it. The
 * jobs are then checked for thrown exceptions, ordinary values and errors, and for running side by
 * side. Gates built from a promise and a shared future hold jobs in place while the test looks at
 * the others.
 */
#include "cmds/async_frame.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "core/ui_language.hpp"

namespace qn::cmds {
namespace {

using namespace std::chrono_literals;

struct Answer {
  bool ok = false;
  nlohmann::ordered_json value;
};

// A reply whose answer can be awaited (bounded).
struct Awaited {
  // Declaration order matters: the future and the reply are both initialised from the promise, so
  // it must come first.
  std::shared_ptr<std::promise<Answer>> promise = std::make_shared<std::promise<Answer>>();
  std::future<Answer> future = promise->get_future();
  // The callback holds its own reference to the promise, so a late answer still has somewhere to
  // go after this object is gone. A second answer would throw, since a promise is set once.
  Reply reply{[p = promise](bool ok, nlohmann::ordered_json v) { p->set_value(Answer{ok, std::move(v)}); }};

  // Call it once: a successful get() leaves the future invalid.
  Answer get() {
    if (future.wait_for(5s) != std::future_status::ready) {
      ADD_FAILURE() << "the job never answered";
      return {};
    }
    return future.get();
  }
};

TEST(AsyncFrame, AJobThatDiesAnswersInternalInTheCachedLanguageOnly) {
  // Both languages are tried because the message follows the stored language, while the hint
  // carries the exception's text unchanged.
  for (bool english : {true, false}) {
    store_ui_language(english);
    Awaited awaited;
    run_blocking_job(awaited.reply, []() -> Result<nlohmann::ordered_json> { throw std::runtime_error("disk gone"); });
    const Answer answer = awaited.get();
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value["code"], "INTERNAL");
    EXPECT_EQ(answer.value["message"], english ? "Background task exited unexpectedly" : "后台任务异常退出");
    EXPECT_EQ(answer.value["hint"], "disk gone");
  }
}

TEST(AsyncFrame, ValuesErrorsAndPostStepsReachTheReply) {
  Awaited value;
  run_blocking_job(value.reply, [] { return Result<nlohmann::ordered_json>(nlohmann::ordered_json{{"b", 1}, {"a", 2}}); },
                   [](nlohmann::ordered_json v) {
                     // The post step receives the job's value and returns the final one, so its
                     // new key ends up last.
                     v["post"] = true;
                     return Result<nlohmann::ordered_json>(v);
                   });
  const Answer ok = value.get();
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.value.dump(), R"({"b":1,"a":2,"post":true})");  // records keep their order

  Awaited error;
  run_blocking_job(error.reply, [] {
    return Result<nlohmann::ordered_json>(std::unexpected(new_cmd_error("BUSY", "A download is currently in progress", "")));
  });
  // The error's keys come out in alphabetical order, unlike the record above, which keeps
  // insertion order.
  EXPECT_EQ(error.get().value.dump(), R"({"code":"BUSY","hint":"","message":"A download is currently in progress"})");
}

TEST(AsyncFrame, TheBodyRunsOffTheCallingThreadAndManyRunAtOnce) {
  const auto caller = std::this_thread::get_id();
  std::vector<Awaited> calls(16);
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> gate = release->get_future().share();
  for (auto& awaited : calls) {
    // The gate is captured by value, so each job holds its own copy of the shared future.
    run_blocking_job(awaited.reply, [caller, gate]() -> Result<nlohmann::ordered_json> {
      // All sixteen wait on one gate: they can only finish if they run side by side.
      if (gate.wait_for(5s) != std::future_status::ready) return nlohmann::ordered_json("starved");
      // True needs two things: the gate opened in time, and the body ran on a thread other than
      // the caller's. A starved job answers with a string, which fails the comparison below.
      return nlohmann::ordered_json(std::this_thread::get_id() != caller);
    });
  }
  // Gives the jobs time to start and reach the gate before it opens.
  std::this_thread::sleep_for(50ms);
  release->set_value();
  for (auto& awaited : calls) EXPECT_EQ(awaited.get().value, true);
}

TEST(AsyncFrame, AJobPostedBesideABlockedOneNeverWaitsForIt) {
  // One idle thread in the pool, then two jobs at once: the second must not queue behind the first.
  Awaited warm;
  run_blocking_job(warm.reply, [] { return Result<nlohmann::ordered_json>(nullptr); });
  warm.get();
  std::this_thread::sleep_for(50ms);  // lets the thread settle into its idle wait

  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> gate = release->get_future().share();
  Awaited blocked;
  Awaited beside;
  run_blocking_job(blocked.reply, [gate]() -> Result<nlohmann::ordered_json> {
    // This wait is longer than the 5 seconds allowed for the second job. If that job were queued
    // behind this one, it would miss its limit.
    gate.wait_for(10s);
    return nlohmann::ordered_json("blocked");
  });
  run_blocking_job(beside.reply, [] { return Result<nlohmann::ordered_json>(nlohmann::ordered_json("beside")); });
  // The gate is still closed here, so a ready answer shows that the second job did not wait for
  // the first.
  EXPECT_EQ(beside.future.wait_for(5s), std::future_status::ready);
  // Opened before the blocked job is awaited, which would otherwise sit out its full 10 seconds.
  release->set_value();
  EXPECT_EQ(blocked.get().value, "blocked");
  if (beside.future.valid()) {
    EXPECT_EQ(beside.future.get().value, "beside");
  }
}

TEST(Reply, AnswersOnceAndAForgottenAnswerRejectsWithInternal) {
  std::vector<Answer> answers;
  {
    // The inner scope destroys the reply before the count is checked, so an extra answer from the
    // destructor would show up too.
    Reply reply([&](bool ok, nlohmann::ordered_json v) { answers.push_back({ok, std::move(v)}); });
    reply.resolve(1);
    reply.resolve(2);
    reply.reject_text("late");
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].value, 1);

  answers.clear();
  store_ui_language(true);
  { Reply forgotten([&](bool ok, nlohmann::ordered_json v) { answers.push_back({ok, std::move(v)}); }); }
  // This reply was destroyed without being answered, and the rejection had arrived by the time its
  // scope closed.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].ok);
  EXPECT_EQ(answers[0].value["code"], "INTERNAL");
}

}  // namespace
}  // namespace qn::cmds
