#include "upkeep/update_toast.hpp"

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/ps_quote.hpp"
#include "upkeep/task_definition.hpp"

namespace qn::upkeep {
namespace {

constexpr Text k_title{"Quillon 已自动更新", "Quillon Updated Automatically"};
constexpr Text k_body_with_version{"已在后台静默升级至官方最新版 v{}。",
                                   "Silently updated to official release v{} in the background."};
constexpr Text k_body_without_version{"已在后台静默升级至官方最新版本。",
                                      "Silently updated to the latest official release."};

}  // namespace

std::string update_toast_document(const std::optional<std::string>& version) {
  const std::string body = version ? pick_format(k_body_with_version, *version) : std::string(pick(k_body_without_version));
  return fmt::format(
      "<toast><visual><binding template=\"ToastGeneric\"><text>{}</text><text>{}</text></binding></visual>"
      "<audio silent=\"true\"/></toast>",
      escape_xml_text(pick(k_title)), escape_xml_text(body));
}

std::string update_toast_script(const std::string& document) {
  return fmt::format(
      "try {{ $null = [Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, ContentType = "
      "WindowsRuntime]; $null = [Windows.Data.Xml.Dom.XmlDocument, Windows.Data.Xml.Dom.XmlDocument, ContentType = "
      "WindowsRuntime]; $d = New-Object Windows.Data.Xml.Dom.XmlDocument; $d.LoadXml({}); $t = "
      "[Windows.UI.Notifications.ToastNotification]::new($d); try {{ "
      "[Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier('{}').Show($t) }} catch {{ "
      "[Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier('{{1AC14E77-02E7-4E5D-B744-"
      "2EB1AE5198B7}}\\WindowsPowerShell\\v1.0\\powershell.exe').Show($t) }} }} catch {{}}",
      quote_ps_single(document), k_toast_notifier_id);
}

}  // namespace qn::upkeep
