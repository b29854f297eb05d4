// The module's one entry: the table the executable looks up by name.
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk_shell_module.hpp"

extern "C" {
extern const qn::shell::GtkShellModule qn_gtk_shell_module;
const qn::shell::GtkShellModule qn_gtk_shell_module{qn::shell::k_gtk_shell_module_version, &qn::shell::create_gtk_shell};
}
