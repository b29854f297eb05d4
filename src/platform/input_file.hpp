#pragma once
// A file opened for reading from start to end.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>

namespace qn::platform {

// Owns its handle and closes it when destroyed; failures carry the operating system's code,
// so callers can word them with os_error_text.
class InputFile {
 public:
  static std::expected<InputFile, std::error_code> open(const std::filesystem::path& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Reads the next bytes into the buffer; 0 means the end of the file.
  std::expected<std::size_t, std::error_code> read(std::span<std::byte> buffer);

 private:
  explicit InputFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = -1;
};

}  // namespace qn::platform
