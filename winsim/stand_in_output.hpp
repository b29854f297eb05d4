#pragma once
// How a stand-in writes its answer: all of it, flushed at once, so a reader of both pipes sees
// the whole text before the exit.
#include <cstdio>
#include <string>

namespace winsim {

inline void write_all(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace winsim
