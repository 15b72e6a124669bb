#include "platform/fileidentity.h"

#include <sys/stat.h>

namespace kiv {

bool ReadFileFacts(const std::string& path, TFileFacts& facts) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  facts.Size = static_cast<std::uint64_t>(info.st_size);
  facts.WriteTime = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  facts.Volume = static_cast<std::uint64_t>(info.st_dev);
  facts.Index = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

std::int64_t WriteTimeTicksPerSecond() { return 1000000000; }

}  // namespace kiv
