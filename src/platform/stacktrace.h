#pragma once
// Return addresses of the calling thread's stack, innermost first.

#include <cstdint>
#include <vector>

namespace kiv {

// Skips `skip` frames above the caller of this function (0 keeps the caller).
std::vector<std::uintptr_t> CaptureStackTrace(unsigned skip);

}  // namespace kiv
