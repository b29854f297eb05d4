#pragma once
// An application on a fresh simulated machine with the states the shell commands use, a
// scripted dialog facility and a way to run one command body and wait for its answer.
#include <chrono>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "awaited_command.hpp"
#include "cmds/arg_readers.hpp"
#include "cmds/command_table.hpp"
#include "cmds/reply.hpp"
#include "core/app_handle.hpp"
#include "core/dialog_port.hpp"
#include "core/log_writer.hpp"
#include "core/product_config.hpp"
#include "core/run_paths.hpp"
#include "core/ui_language.hpp"
#include "download/download_state.hpp"
#include "support/fake_shell.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"

namespace qn::test {

// Answers each dialog with the next scripted pick and remembers what it was asked.
class ScriptedDialogs final : public DialogPort {
 public:
  void script(DialogPick pick) {
    std::lock_guard lock(mutex_);
    picks_.push_back(std::move(pick));
  }
  DialogPick pick_folder(const FolderPickRequest& request) override {
    std::lock_guard lock(mutex_);
    folder_requests.push_back(request);
    return next();
  }
  DialogPick pick_file(const FilePickRequest& request) override {
    std::lock_guard lock(mutex_);
    file_requests.push_back(request);
    return next();
  }
  std::vector<FolderPickRequest> folder_requests;
  std::vector<FilePickRequest> file_requests;

 private:
  DialogPick next() {
    if (picks_.empty()) return DialogCancelled{};
    DialogPick pick = std::move(picks_.front());
    picks_.pop_front();
    return pick;
  }
  std::mutex mutex_;
  std::deque<DialogPick> picks_;
};

class ShellCommandsFixture : public ::testing::Test {
 protected:
  ShellCommandsFixture() {
    machine.enter();
    store_ui_language(true);
    ctx = std::make_shared<AppCtx>();
    app.manage(ctx);
    app.manage(std::make_shared<LogState>());
    app.manage(download::make_download_state(nullptr));
    dialogs = std::make_shared<ScriptedDialogs>();
    app.manage(std::shared_ptr<DialogPort>(dialogs));
    app.attach_shell(std::make_unique<FakeShell>());
  }

  // Runs one command body with the arguments and waits (bounded) for its one answer.
  Answer run(void (*body)(const cmds::Invocation&), std::string_view name, nlohmann::json args = nlohmann::json::object()) {
    return run_command(app, body, name, args);
  }

  void set_busy(bool busy) { download::get_download_state(app)->busy = busy; }

  std::filesystem::path data_dir() const { return machine.local_app_data() / std::string(k_app_identifier); }
  std::string log_text() const { return read_file(data_dir() / "installer.log"); }
  nlohmann::json settings() const { return nlohmann::json::parse(read_file(data_dir() / "settings.json")); }

  std::vector<nlohmann::json> journal() const {
    std::vector<nlohmann::json> entries;
    std::istringstream lines(read_file(machine.root() / "journal.jsonl"));
    for (std::string line; std::getline(lines, line);) entries.push_back(nlohmann::json::parse(line));
    return entries;
  }

  SimMachine machine;
  TempDir scratch;
  App app;
  std::shared_ptr<AppCtx> ctx;
  std::shared_ptr<ScriptedDialogs> dialogs;
};

}  // namespace qn::test
