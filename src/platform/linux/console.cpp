#include "platform/console.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>

namespace qn::platform {
namespace {

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void prepare_standard_streams() {
  // A closed standard descriptor would be reused by the next open(), and our output would
  // land in a settings or package file.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int filler = ::open("/dev/null", O_RDWR);
      if (filler >= 0 && filler != fd) {
        ::dup2(filler, fd);
        ::close(filler);
      }
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
}

void attach_parent_console() {
  // A Linux process already shares its parent's terminal; what remains of the rule is
  // that the standard descriptors are usable, which prepare_standard_streams ensured.
}

void write_stdout(std::string_view text) { write_all(STDOUT_FILENO, text); }

void write_stderr(std::string_view text) { write_all(STDERR_FILENO, text); }

void exit_process(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::_exit(code);
}

}  // namespace qn::platform
