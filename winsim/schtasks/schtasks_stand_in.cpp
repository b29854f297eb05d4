#include "schtasks/schtasks_stand_in.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sim_store.hpp"
#include "state/faults.hpp"
#include "state/scheduled_tasks.hpp"
#include "stand_in_output.hpp"

namespace winsim::schtasks {
namespace {

namespace sim = qn::platform::sim;

constexpr std::string_view k_not_found = "ERROR: The system cannot find the file specified.";

struct Reply {
  int exit_code = 0;
  std::string out;
  std::string err;
};

Reply success(std::string text) { return {0, fmt::format("SUCCESS: {}\r\n", text), ""}; }
Reply error(std::string_view text) { return {1, "", fmt::format("{}\r\n", text)}; }

enum class Call { create, query, remove, unknown };

Call recognise(const std::vector<std::string>& args) {
  if (args.size() == 6 && args[0] == "/Create" && args[1] == "/TN" && args[3] == "/XML" && args[5] == "/F") {
    return Call::create;
  }
  if (args.size() == 3 && args[0] == "/Query" && args[1] == "/TN") return Call::query;
  if (args.size() == 4 && args[0] == "/Delete" && args[1] == "/TN" && args[3] == "/F") return Call::remove;
  return Call::unknown;
}

std::string_view fault_kind(Call call) {
  switch (call) {
    case Call::create: return "schtasks-create";
    case Call::query: return "schtasks-query";
    case Call::remove: return "schtasks-delete";
    case Call::unknown: break;
  }
  return "";
}

Reply injected(const Fault& fault) {
  const std::string text = fault.text.empty() ? std::string("ERROR: Access is denied.") : fault.text;
  if (fault.hresult == "stdout") return {1, fmt::format("{}\r\n", text), ""};
  return error(text);
}

Reply create(const std::filesystem::path& machine, const std::string& name, const std::string& file) {
  std::ifstream input(file, std::ios::binary);
  if (!input) return error(k_not_found);
  std::ostringstream bytes;
  bytes << input.rdbuf();
  auto actions = read_task_definition(bytes.str());
  if (!actions) return error(actions.error());
  if (auto stored = store_task(machine, ScheduledTask{name, bytes.str(), *actions}); !stored) {
    return error("ERROR: " + stored.error());
  }
  return success(fmt::format("The scheduled task \"{}\" has successfully been created.", name));
}

Reply query(const std::filesystem::path& machine, const std::string& name) {
  auto task = find_task(machine, name);
  if (!task) return error("ERROR: " + task.error());
  if (!*task) return error(k_not_found);
  return {0, fmt::format("\r\nFolder: \\\r\nTaskName                                 Next Run Time          Status\r\n"
                         "======================================== ====================== ===============\r\n"
                         "{:<40} {:<22} Ready\r\n",
                         (*task)->name, "N/A"),
          ""};
}

Reply remove(const std::filesystem::path& machine, const std::string& name) {
  auto deleted = delete_task(machine, name);
  if (!deleted) return error("ERROR: " + deleted.error());
  if (!*deleted) return error(k_not_found);
  return success(fmt::format("The scheduled task \"{}\" was successfully deleted.", name));
}

}  // namespace

int run_stand_in(const std::string& program, const std::vector<std::string>& args) {
  const auto machine = sim::root();
  if (!machine) {
    std::fputs("winsim schtasks.exe: no simulated machine: QNSIM_ROOT is not set\n", stderr);
    return 1;
  }
  const Call call = recognise(args);
  std::optional<Fault> fault;
  if (call != Call::unknown) {
    auto taken = take_fault(*machine, fault_kind(call));
    if (!taken) {
      std::fputs(fmt::format("winsim schtasks.exe: cannot read the faults: {}\n", taken.error()).c_str(), stderr);
      return 1;
    }
    fault = std::move(*taken);
  }
  nlohmann::json entry = {
      {"program", "schtasks.exe"}, {"path", program}, {"argv", args}, {"pid", ::getpid()}, {"fault", fault.has_value()},
  };
  if (auto journaled = sim::append_journal(*machine, entry); !journaled) {
    std::fputs(fmt::format("winsim schtasks.exe: cannot write the journal: {}\n", journaled.error()).c_str(), stderr);
    return 1;
  }
  Reply reply;
  if (call == Call::unknown) {
    std::string joined;
    for (const auto& arg : args) joined += fmt::format(" [{}]", arg);
    reply = {1, "", "winsim schtasks.exe: knows only /Create /TN NAME /XML FILE /F, /Query /TN NAME and "
                    "/Delete /TN NAME /F; got:" + joined + "\n"};
  } else if (fault) {
    reply = injected(*fault);
  } else if (call == Call::create) {
    reply = create(*machine, args[2], args[4]);
  } else if (call == Call::query) {
    reply = query(*machine, args[2]);
  } else {
    reply = remove(*machine, args[2]);
  }
  write_all(stdout, reply.out);
  write_all(stderr, reply.err);
  return reply.exit_code;
}

}  // namespace winsim::schtasks
