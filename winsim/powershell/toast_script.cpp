#include "toast_script.hpp"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "script_form.hpp"
#include "sim_store.hpp"

namespace winsim::powershell {
namespace {

namespace sim = qn::platform::sim;

constexpr std::string_view k_powershell_notifier =
    "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\WindowsPowerShell\\v1.0\\powershell.exe";

}  // namespace

ScriptReply show_toast(const ScriptCall& call) {
  constexpr std::string_view k_name = "show-toast";
  auto form = match_script_form(
      call.script,
      {"try { $null = [Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, "
       "ContentType = WindowsRuntime]; $null = [Windows.Data.Xml.Dom.XmlDocument, Windows.Data.Xml.Dom.XmlDocument, "
       "ContentType = WindowsRuntime]; $d = New-Object Windows.Data.Xml.Dom.XmlDocument; $d.LoadXml(",
       "); $t = [Windows.UI.Notifications.ToastNotification]::new($d); try { "
       "[Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier(",
       ").Show($t) } catch { [Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier(",
       ").Show($t) } } catch {}"});
  if (!form) return script_misfit(k_name, form.error());
  if ((*form)[2] != k_powershell_notifier) return script_misfit(k_name, "the fallback notifier is not PowerShell's");
  const nlohmann::json entry = {
      {"program", "toast"}, {"document", (*form)[0]}, {"notifier", (*form)[1]}, {"pid", ::getpid()}};
  if (auto journaled = sim::append_journal(call.machine, entry); !journaled) {
    return script_misfit(k_name, "the journal cannot be written: " + journaled.error());
  }
  return ScriptReply{};
}

}  // namespace winsim::powershell
