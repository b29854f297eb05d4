#pragma once
// How a stand-in ends with a Windows exit code.

namespace winsim {

// A process exit status keeps only the low byte of Windows' 32-bit code (1223 arrives as 199,
// 1060 as 36). A failure must never come through as success, so a code whose low byte is 0
// exits with 1.
inline int exit_status(int windows_code) {
  if (windows_code == 0) return 0;
  const int low = windows_code & 0xFF;
  return low == 0 ? 1 : low;
}

}  // namespace winsim
