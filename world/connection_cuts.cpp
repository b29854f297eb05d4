#include "connection_cuts.hpp"

#include <sys/socket.h>

#include <cstring>

namespace qn::world {

void close_connection(const SSL* ssl) {
  if (!ssl) return;
  const int fd = SSL_get_fd(ssl);
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void reset_connection(const SSL* ssl) {
  if (!ssl) return;
  const int fd = SSL_get_fd(ssl);
  if (fd < 0) return;
  const linger abortive{.l_onoff = 1, .l_linger = 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  // Disconnecting a TCP socket through AF_UNSPEC sends the reset now; the library still owns
  // the descriptor and closes it later.
  sockaddr unspecified;
  std::memset(&unspecified, 0, sizeof unspecified);
  unspecified.sa_family = AF_UNSPEC;
  ::connect(fd, &unspecified, sizeof unspecified);
}

}  // namespace qn::world
