#pragma once
// The facts about a file that change whenever its content is rewritten or the
// file is replaced: size, times and the file's identity on its volume, and a
// change stamp that no program can set. Two readings that agree on all of them
// are taken for the same, untouched content (see update/digestcache.h for what
// that cannot see and when the stamp is needed).
//
// Folder listings give the same facts for every file they list without
// opening it (platform/filewalk.h, TListing::Facts); ReadFileFacts is for a
// single path.

#include <cstdint>
#include <string>

namespace kiv {

struct TFileFacts {
  std::uint64_t Size = 0;
  // Last-write time in the system's own unit (100 ns since 1601 on Windows,
  // nanoseconds since 1970 elsewhere); only compared, never shown.
  std::int64_t WriteTime = 0;
  // Time of the last change to the file's content or attributes, same unit:
  // the inode change time on POSIX, which the system alone sets; on Windows
  // the file system's change time, which any program allowed to write the
  // file's attributes can set back (so it is a fact, not a stamp).
  std::int64_t ChangeTime = 0;
  // Volume serial number and file index on Windows; device and inode elsewhere.
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
  // A mark that moves at every change of the file and that no user can set:
  // the inode change time on POSIX; on Windows the number of the file's last
  // record in its volume's change journal (USN), which only the file system
  // writes. 0: none known (a listing on Windows gives none, see
  // ReadChangeStamp; a volume without a journal has none).
  std::uint64_t ChangeStamp = 0;

  bool operator==(const TFileFacts&) const = default;
};

// Reads the facts of a regular file (links followed), the change stamp
// included where the file system keeps one. False, without raising, when the
// path does not exist, is not a regular file or cannot be examined.
bool ReadFileFacts(const std::string& path, TFileFacts& facts);

// True where a folder listing's facts carry the change stamp (POSIX: the
// inode change time comes with every stat); false where it must be asked of
// each file with ReadChangeStamp (Windows: the journal number is kept with
// the file, not in its folder's index).
bool ListingsCarryChangeStamps();

enum class TChangeStamp {
  Read,     // the stamp is in `stamp`
  NotKept,  // the file's volume keeps no change journal (or the system offers none): no file there has a stamp
  Failed,   // this file could not be examined
};

// The change stamp alone. On Windows the file is opened for its attributes
// only (no read access, every sharing mode granted) and its journal number
// asked for; nothing is read from its content.
TChangeStamp ReadChangeStamp(const std::string& path, std::uint64_t& stamp);

// True when both paths name one existing regular file (the same identity on
// the same volume, links followed): a copy onto itself is then no copy.
bool IsSameFile(const std::string& a, const std::string& b);

// Units of TFileFacts::WriteTime and ChangeTime in one second.
std::int64_t WriteTimeTicksPerSecond();

}  // namespace kiv
