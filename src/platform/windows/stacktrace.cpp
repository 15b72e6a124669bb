#include "platform/stacktrace.h"

#include <windows.h>

namespace kiv {

std::vector<std::uintptr_t> CaptureStackTrace(unsigned skip) {
  void* frames[62];  // the documented limit of frames to skip plus frames to capture is 63 on older systems
  const USHORT count = RtlCaptureStackBackTrace(static_cast<DWORD>(skip) + 1, 62, frames, nullptr);
  std::vector<std::uintptr_t> result;
  for (USHORT i = 0; i < count; ++i) {
    // Frames past the program's own (thread start under some loaders) come back as null.
    if (frames[i] == nullptr) break;
    result.push_back(reinterpret_cast<std::uintptr_t>(frames[i]));
  }
  return result;
}

}  // namespace kiv
