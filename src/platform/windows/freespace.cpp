#include "platform/freespace.h"

#include <windows.h>

#include "platform/windows/wide.h"

namespace kiv {

bool VolumeSpaceOf(const std::string& folder, std::uint64_t& available, std::uint64_t& total) {
  // Both figures are this user's: the free bytes and the size with disk
  // quotas applied.
  ULARGE_INTEGER free{}, size{};
  // A share's root is only taken with its closing delimiter; any folder is.
  std::wstring path = WidePath(folder);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  if (!GetDiskFreeSpaceExW(path.c_str(), &free, &size, nullptr)) return false;
  available = free.QuadPart;
  total = size.QuadPart;
  return true;
}

bool FreeSpaceOf(const std::string& folder, std::uint64_t& bytes) {
  std::uint64_t total = 0;
  return VolumeSpaceOf(folder, bytes, total);
}

}  // namespace kiv
