#pragma once
// The facts about a file that change whenever its content is rewritten or the
// file is replaced: size, last-write time and the file's identity on its
// volume. Two readings that agree on all of them are taken for the same,
// untouched content (see update/digestcache.h for what that cannot see).

#include <cstdint>
#include <string>

namespace kiv {

struct TFileFacts {
  std::uint64_t Size = 0;
  // Last-write time in the system's own unit (100 ns since 1601 on Windows,
  // nanoseconds since 1970 elsewhere); only compared, never shown.
  std::int64_t WriteTime = 0;
  // Volume serial number and file index on Windows; device and inode elsewhere.
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;

  bool operator==(const TFileFacts&) const = default;
};

// Reads the facts of a regular file (links followed). False, without raising,
// when the path does not exist, is not a regular file or cannot be examined.
bool ReadFileFacts(const std::string& path, TFileFacts& facts);

// True when both paths name one existing regular file (the same identity on
// the same volume, links followed): a copy onto itself is then no copy.
bool IsSameFile(const std::string& a, const std::string& b);

// Units of TFileFacts::WriteTime in one second.
std::int64_t WriteTimeTicksPerSecond();

}  // namespace kiv
