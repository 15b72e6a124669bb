#pragma once
// Return addresses of the calling thread's stack, innermost first. On
// Windows those in the program's own image are given as linked (at the
// image's preferred base, wherever the loader put it), so that its kept
// symbols resolve them (README: the exception report's addresses).

#include <cstdint>
#include <vector>

namespace kiv {

// Skips `skip` frames above the caller of this function (0 keeps the caller).
std::vector<std::uintptr_t> CaptureStackTrace(unsigned skip);

}  // namespace kiv
