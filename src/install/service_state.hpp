#pragma once
// The start state of a Windows service, read from its registry key.
#include <cstdint>
#include <string>
#include <string_view>

namespace qn::install {

struct ServiceState {
  enum class Kind {
    Enabled,   // `Start` is present and not 4; `start` holds it
    Disabled,  // `Start` is 4
    Missing,   // the service's key does not exist
    Unknown,   // the key cannot be opened otherwise, or `Start` is absent or not a DWORD
  };
  Kind kind = Kind::Unknown;
  std::uint32_t start = 0;

  bool disabled() const { return kind == Kind::Disabled; }
  bool operator==(const ServiceState&) const = default;
};

// "SYSTEM\CurrentControlSet\Services\{}" under HKEY_LOCAL_MACHINE.
std::string service_key(std::string_view service);

// The start value Windows uses for a disabled service.
inline constexpr std::uint32_t k_service_start_disabled = 4;

ServiceState read_service_start(std::string_view service);

// "Enabled(3)", "Disabled", "Missing" or "Unknown", as the log's summary prints it.
std::string service_state_text(const ServiceState& state);

}  // namespace qn::install
