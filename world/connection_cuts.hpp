#pragma once
// Ending a client's TLS connection from inside a handler, as a broken network would: a plain
// close (the peer reads the end of the stream) or a reset (the peer's next read fails).
#include <openssl/ssl.h>

namespace qn::world {

void close_connection(const SSL* ssl);
void reset_connection(const SSL* ssl);

}  // namespace qn::world
