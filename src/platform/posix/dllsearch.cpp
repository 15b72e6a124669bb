#include "platform/dllsearch.h"

namespace kiv {

// The dynamic loader reads no library from the executable's folder unless told to.
void RestrictDllSearchToSystem() noexcept {}

}  // namespace kiv
