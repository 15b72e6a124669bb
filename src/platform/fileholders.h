#pragma once
// Which programs hold a file open, as far as the system can tell. Used only
// to name them when a file cannot be replaced or deleted; nothing is decided
// on it, so a lookup that finds nothing or fails just gives an empty list.
//  - Windows: the Restart Manager, which knows the applications and services
//    that have the file open (not those that merely map it, nor every kind of
//    handle; Wine answers with nothing).
//  - POSIX: the open descriptors in /proc/<pid>/fd of the processes this user
//    may look at, matched by device and inode.

#include <string>
#include <vector>

#include "platform/processlist.h"

namespace kiv {

struct TFileHolder {
  std::string Name;  // the application's name (Windows) or command name (POSIX)
  TProcessId ProcessId = 0;
};

// The programs that hold the file `path` open; empty when none is known.
// Never raises.
std::vector<TFileHolder> FileHolders(const std::string& path);

}  // namespace kiv
