#include "platform/fileidentity.h"

#include <sys/stat.h>

#include "platform/posix/filefacts.h"

namespace kiv {

void FactsFromStat(const struct stat& info, TFileFacts& facts) {
  facts.Size = static_cast<std::uint64_t>(info.st_size);
  facts.WriteTime = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  facts.ChangeTime = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
  facts.Volume = static_cast<std::uint64_t>(info.st_dev);
  facts.Index = static_cast<std::uint64_t>(info.st_ino);
  // Only the kernel sets the inode change time: writing, truncating, renaming,
  // linking and setting the other times all move it to the present.
  facts.ChangeStamp = static_cast<std::uint64_t>(facts.ChangeTime);
}

bool ReadFileFacts(const std::string& path, TFileFacts& facts) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  FactsFromStat(info, facts);
  return true;
}

bool ListingsCarryChangeStamps() { return true; }

TChangeStamp ReadChangeStamp(const std::string& path, std::uint64_t& stamp) {
  TFileFacts facts;
  if (!ReadFileFacts(path, facts)) return TChangeStamp::Failed;
  stamp = facts.ChangeStamp;
  return TChangeStamp::Read;
}

std::int64_t WriteTimeTicksPerSecond() { return 1000000000; }

}  // namespace kiv
