#pragma once
// The one reading of a POSIX file mode as a kind of entry, for the attributes and the open.
#include <sys/types.h>

#include "platform/entry_facts.hpp"

namespace qn::platform {

FileKind kind_of_mode(mode_t mode);

}  // namespace qn::platform
