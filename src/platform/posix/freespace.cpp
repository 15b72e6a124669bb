#include "platform/freespace.h"

#include <sys/statvfs.h>

namespace kiv {

bool VolumeSpaceOf(const std::string& folder, std::uint64_t& available, std::uint64_t& total) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return false;
  // f_bavail: what an unprivileged user may take (the root reserve left out).
  available = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  total = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
  return true;
}

bool FreeSpaceOf(const std::string& folder, std::uint64_t& bytes) {
  std::uint64_t total = 0;
  return VolumeSpaceOf(folder, bytes, total);
}

}  // namespace kiv
