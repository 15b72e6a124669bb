#include "platform/freespace.h"

#include <windows.h>

#include "platform/windows/wide.h"

namespace kiv {

bool FreeSpaceOf(const std::string& folder, std::uint64_t& bytes) {
  // The first figure is what this user may take (disk quotas applied).
  ULARGE_INTEGER available{};
  // A share's root is only taken with its closing delimiter; any folder is.
  std::wstring path = WidePath(folder);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  if (!GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr)) return false;
  bytes = available.QuadPart;
  return true;
}

}  // namespace kiv
