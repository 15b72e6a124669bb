/*
 * Collects return addresses with backtrace from execinfo.h, at most 64 frames.
 */
#include "platform/stacktrace.h"

#include <execinfo.h>

namespace kiv {

std::vector<std::uintptr_t> CaptureStackTrace(unsigned skip) {
  void* frames[64];
  const int count = backtrace(frames, 64);
  std::vector<std::uintptr_t> result;
  // Frame 0 is this function itself, hence the +1: skip 0 starts at the caller.
  for (int i = static_cast<int>(skip) + 1; i < count; ++i)
    result.push_back(reinterpret_cast<std::uintptr_t>(frames[i]));
  return result;
}

}  // namespace kiv
