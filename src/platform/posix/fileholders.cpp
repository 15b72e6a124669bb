#include "platform/fileholders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>

namespace kiv {

namespace {

struct TDirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using TDir = std::unique_ptr<DIR, TDirClose>;

bool IsNumber(const char* name) {
  return *name != '\0' && std::all_of(name, name + std::char_traits<char>::length(name),
                                      [](char c) { return c >= '0' && c <= '9'; });
}

// The command name the kernel keeps for the process (at most 15 bytes).
std::string CommandName(const std::string& pid) {
  std::ifstream comm("/proc/" + pid + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// Whether one of the process's descriptors is the file: stat() follows the
// /proc link to the open file itself, so a file renamed or deleted since it
// was opened still matches. Another user's processes cannot be looked into
// (EACCES) unless this one runs as root: they are passed over.
bool HoldsFile(const std::string& pid, const struct stat& file) {
  const std::string folder = "/proc/" + pid + "/fd";
  const TDir fds(::opendir(folder.c_str()));
  if (!fds) return false;
  while (const dirent* entry = ::readdir(fds.get())) {
    if (!IsNumber(entry->d_name)) continue;
    struct stat open {};
    if (::stat((folder + "/" + entry->d_name).c_str(), &open) == 0 && open.st_dev == file.st_dev &&
        open.st_ino == file.st_ino)
      return true;
  }
  return false;
}

}  // namespace

std::vector<TFileHolder> FileHolders(const std::string& path) {
  std::vector<TFileHolder> holders;
  struct stat file {};
  if (::lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return holders;
  const TDir proc(::opendir("/proc"));
  if (!proc) return holders;
  while (const dirent* entry = ::readdir(proc.get())) {
    if (!IsNumber(entry->d_name)) continue;
    const std::string pid = entry->d_name;
    if (HoldsFile(pid, file))
      holders.push_back(TFileHolder{CommandName(pid), static_cast<TProcessId>(std::stoul(pid))});
  }
  std::sort(holders.begin(), holders.end(),
            [](const TFileHolder& a, const TFileHolder& b) { return a.ProcessId < b.ProcessId; });
  return holders;
}

}  // namespace kiv
