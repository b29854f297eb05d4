#pragma once
// The update notification: the toast document and the notifier it is shown through are
// recorded in the machine's journal (program "toast").
#include <string_view>

#include "script_table.hpp"

namespace winsim::powershell {

inline constexpr std::string_view k_toast_marker = "[Windows.UI.Notifications.ToastNotificationManager, ";

ScriptReply show_toast(const ScriptCall& call);

}  // namespace winsim::powershell
