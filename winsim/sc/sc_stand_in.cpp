#include "sc/sc_stand_in.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdio>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "exit_status.hpp"
#include "platform/registry.hpp"
#include "platform/system_facts.hpp"
#include "sim_store.hpp"
#include "state/faults.hpp"
#include "state/services.hpp"

namespace winsim::sc {
namespace {

namespace sim = qn::platform::sim;

constexpr std::string_view k_fault_kind = "sc-config";
constexpr std::string_view k_delete_fault_kind = "sc-delete";
constexpr int k_error_service_does_not_exist = 1060;
constexpr int k_error_service_marked_for_delete = 1072;

struct ScReply {
  int exit_code = 0;
  std::string out;
};

int refuse(std::string_view why) {
  std::fputs(fmt::format("winsim sc.exe: {}\n", why).c_str(), stderr);
  return 1;
}

// sc.exe reports a failed call as "[SC] <function> FAILED <code>:" and Windows' message.
ScReply failed(std::string_view function, int code, std::string_view message) {
  return ScReply{code, fmt::format("[SC] {} FAILED {}:\r\n\r\n{}\r\n\r\n", function, code, message)};
}

ScReply injected(std::string_view function, const Fault& fault) {
  int code = k_error_service_marked_for_delete;
  if (!fault.hresult.empty()) {
    auto [end, error] = std::from_chars(fault.hresult.data(), fault.hresult.data() + fault.hresult.size(), code);
    if (error != std::errc() || end != fault.hresult.data() + fault.hresult.size() || code <= 0) {
      code = k_error_service_marked_for_delete;
    }
  }
  return failed(function, code,
                fault.text.empty() ? "The specified service has been marked for deletion." : fault.text);
}

ScReply configure_start(const std::string& service, std::uint32_t start) {
  const std::string key = fmt::format("SYSTEM\\CurrentControlSet\\Services\\{}", service);
  if (!qn::platform::open_registry_key(qn::platform::Hive::local_machine, key)) {
    return failed("OpenService", k_error_service_does_not_exist,
                  "The specified service does not exist as an installed service.");
  }
  // Changing a service's configuration needs an administrator's service manager handle.
  if (!qn::platform::is_user_an_admin()) return failed("OpenService", 5, "Access is denied.");
  if (!qn::platform::set_registry_dword(qn::platform::Hive::local_machine, key, "Start", start)) {
    return failed("ChangeServiceConfig", 1013, "Unable to write to the configuration registry key.");
  }
  return ScReply{0, "[SC] ChangeServiceConfig SUCCESS\r\n"};
}

// Windows marks the service for deletion; with no handle open it is gone at once.
ScReply delete_service_of(const std::filesystem::path& machine, const std::string& service) {
  const std::string key = fmt::format("SYSTEM\\CurrentControlSet\\Services\\{}", service);
  if (!qn::platform::open_registry_key(qn::platform::Hive::local_machine, key)) {
    return failed("OpenService", k_error_service_does_not_exist,
                  "The specified service does not exist as an installed service.");
  }
  if (!qn::platform::is_user_an_admin()) return failed("OpenService", 5, "Access is denied.");
  if (!delete_service(machine, service)) {
    return failed("DeleteService", 1013, "Unable to write to the configuration registry key.");
  }
  return ScReply{0, "[SC] DeleteService SUCCESS\r\n"};
}

}  // namespace

int run_stand_in(const std::string& program, const std::vector<std::string>& args) {
  const auto machine = sim::root();
  if (!machine) return refuse("no simulated machine: QNSIM_ROOT is not set");

  const bool configures =
      args.size() == 4 && args[0] == "config" && args[2] == "start=" && start_type_value(args[3]).has_value();
  const bool deletes = args.size() == 2 && args[0] == "delete";
  const bool known = configures || deletes;
  std::optional<Fault> fault;
  if (known) {
    auto taken = take_fault(*machine, configures ? k_fault_kind : k_delete_fault_kind);
    if (!taken) return refuse("cannot read the faults: " + taken.error());
    fault = std::move(*taken);
  }
  nlohmann::json entry = {
      {"program", "sc.exe"}, {"path", program}, {"argv", args}, {"pid", ::getpid()}, {"fault", fault.has_value()},
  };
  if (auto journaled = sim::append_journal(*machine, entry); !journaled) {
    return refuse("cannot write the journal: " + journaled.error());
  }
  if (!known) {
    std::string joined;
    for (const auto& arg : args) joined += fmt::format(" [{}]", arg);
    return refuse("knows only: config NAME start= boot|system|auto|demand|disabled, and delete NAME; got:" + joined);
  }

  const ScReply reply = fault      ? injected(configures ? "ChangeServiceConfig" : "DeleteService", *fault)
                        : deletes ? delete_service_of(*machine, args[1])
                                  : configure_start(args[1], *start_type_value(args[3]));
  std::fwrite(reply.out.data(), 1, reply.out.size(), stdout);
  std::fflush(stdout);
  return exit_status(reply.exit_code);
}

}  // namespace winsim::sc
