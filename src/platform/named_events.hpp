#pragma once
// Named manual-reset events of the user's session ("Local\" names), as CreateEventW and
// OpenEventW give them: one process creates the event unset, another opens it by name and sets
// it, and the first sees it set. Shared by the assistant and the simulated machine's programs.
#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace qn::platform {

class NamedEvent {
 public:
  virtual ~NamedEvent() = default;

  // Sets the event; it stays set (manual reset).
  virtual std::expected<void, std::string> set() = 0;
  virtual bool is_set() = 0;
  // Waits up to `limit` for the event to be set; true when it is.
  virtual bool wait_for(std::chrono::milliseconds limit) = 0;
};

// Creates the event unset (an event of that name that exists already is opened instead). The
// name lives as long as its creator's object.
std::expected<std::unique_ptr<NamedEvent>, std::string> create_named_event(std::string_view name);

// Opens an existing event with the right to set it; a missing one is an error.
std::expected<std::unique_ptr<NamedEvent>, std::string> open_named_event(std::string_view name);

}  // namespace qn::platform
