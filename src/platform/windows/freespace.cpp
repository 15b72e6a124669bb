#include "platform/freespace.h"

#include <windows.h>

#include "platform/windows/wide.h"

namespace kiv {

bool FreeSpaceOf(const std::string& folder, std::uint64_t& bytes) {
  // The first figure is what this user may take (disk quotas applied).
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(WidePath(folder).c_str(), &available, nullptr, nullptr)) return false;
  bytes = available.QuadPart;
  return true;
}

}  // namespace kiv
