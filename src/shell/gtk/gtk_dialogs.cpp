#include "shell/gtk/gtk_dialogs.hpp"

#include <future>
#include <string>

namespace qn::shell {
namespace {

struct DialogRecipe {
  GtkFileChooserAction action;
  std::string title;
  std::optional<std::filesystem::path> start_folder;
  std::string filter_name;
  std::string extension;
};

DialogPick pick_of(GtkFileChooser* chooser) {
  gchar* filename = gtk_file_chooser_get_filename(chooser);
  if (filename == nullptr) {
    gchar* uri = gtk_file_chooser_get_uri(chooser);
    std::string text = uri != nullptr ? uri : "";
    g_free(uri);
    return NotAFileSystemPath{"the selection is not a local path: " + text};
  }
  std::filesystem::path path(filename);
  g_free(filename);
  return path;
}

// "*.msix" in any letter case, as the Windows dialog matches it.
std::string case_blind_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    const char lower = static_cast<char>(g_ascii_tolower(c));
    const char upper = static_cast<char>(g_ascii_toupper(c));
    if (lower == upper) {
      pattern += c;
    } else {
      pattern += {'[', lower, upper, ']'};
    }
  }
  return pattern;
}

GtkFileChooserNative* build_dialog(const DialogRecipe& recipe, GtkWindow* parent) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(recipe.title.c_str(), parent, recipe.action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, FALSE);
  if (recipe.start_folder) gtk_file_chooser_set_current_folder(chooser, recipe.start_folder->c_str());
  if (!recipe.extension.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, recipe.filter_name.c_str());
    gtk_file_filter_add_pattern(filter, case_blind_pattern(recipe.extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  return dialog;
}

struct OpenDialog {
  GtkFileChooserNative* dialog;
  std::promise<DialogPick> answer;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* open = static_cast<OpenDialog*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    open->answer.set_value(pick_of(GTK_FILE_CHOOSER(dialog)));
  } else {
    open->answer.set_value(DialogCancelled{});
  }
  g_object_unref(open->dialog);
  delete open;
}

class GtkDialogs final : public DialogPort {
 public:
  GtkDialogs(UiThread ui, GtkWindow* parent) : ui_(ui), parent_(parent) {}

  DialogPick pick_folder(const FolderPickRequest& request) override {
    return run(DialogRecipe{GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, request.title, request.start_folder, "", ""});
  }

  DialogPick pick_file(const FilePickRequest& request) override {
    return run(DialogRecipe{GTK_FILE_CHOOSER_ACTION_OPEN, request.title, request.start_folder, request.filter_name,
                          request.extension});
  }

 private:
  DialogPick run(DialogRecipe recipe) {
    if (ui_.is_current()) {
      // Never the case for the commands (their bodies are blocking jobs); a nested loop keeps
      // the window alive should it ever be.
      GtkFileChooserNative* dialog = build_dialog(recipe, parent_);
      const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog));
      DialogPick pick = response == GTK_RESPONSE_ACCEPT ? pick_of(GTK_FILE_CHOOSER(dialog)) : DialogPick{DialogCancelled{}};
      g_object_unref(dialog);
      return pick;
    }
    auto* open = new OpenDialog{nullptr, {}};
    auto answer = open->answer.get_future();
    GtkWindow* parent = parent_;
    ui_.run([open, recipe = std::move(recipe), parent] {
      open->dialog = build_dialog(recipe, parent);
      g_signal_connect(open->dialog, "response", G_CALLBACK(on_response), open);
      gtk_native_dialog_show(GTK_NATIVE_DIALOG(open->dialog));
    });
    return answer.get();
  }

  UiThread ui_;
  GtkWindow* parent_;
};

}  // namespace

std::shared_ptr<DialogPort> make_gtk_dialogs(UiThread ui, GtkWindow* parent) {
  return std::make_shared<GtkDialogs>(ui, parent);
}

}  // namespace qn::shell
