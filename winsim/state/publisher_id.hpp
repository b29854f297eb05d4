#pragma once
// The publisher id of a package family ("8wekyb3d8bbwe"), which Windows derives from the
// publisher's distinguished name.
#include <string>
#include <string_view>

namespace winsim {

// Windows' rule: the first 64 bits of the SHA-256 of the name in UTF-16LE, padded with one
// zero bit, as 13 letters of Crockford's base-32 alphabet in lower case. The served app's
// publisher, whose real name this world does not use, keeps the id its family is known by.
std::string publisher_id_of(std::string_view publisher);

}  // namespace winsim
