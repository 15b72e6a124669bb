#include "platform/freespace.h"

#include <sys/statvfs.h>

namespace kiv {

bool FreeSpaceOf(const std::string& folder, std::uint64_t& bytes) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return false;
  // f_bavail: what an unprivileged user may take (the root reserve left out).
  bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  return true;
}

}  // namespace kiv
