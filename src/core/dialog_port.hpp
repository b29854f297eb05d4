#pragma once
// What the commands ask of the shell's native file and folder dialogs. The shell registers its
// dialogs as a managed state of this type; tests register a scripted one. Each call is modal
// and blocks its caller (a blocking job, never the window's own thread) until the dialog closes.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace qn {

struct FolderPickRequest {
  std::string title;
  std::optional<std::filesystem::path> start_folder;
};

struct FilePickRequest {
  std::string title;
  std::optional<std::filesystem::path> start_folder;
  std::string filter_name;
  std::string extension;  // without the dot
};

struct DialogCancelled {};
// The user chose something that has no file-system path (a remote location, say).
struct NotAFileSystemPath {
  std::string error;
};
using DialogPick = std::variant<DialogCancelled, std::filesystem::path, NotAFileSystemPath>;

class DialogPort {
 public:
  virtual ~DialogPort() = default;
  virtual DialogPick pick_folder(const FolderPickRequest& request) = 0;
  virtual DialogPick pick_file(const FilePickRequest& request) = 0;
};

}  // namespace qn
