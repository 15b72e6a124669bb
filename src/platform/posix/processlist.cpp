#include "platform/processlist.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/oserror.h"

namespace kiv {
namespace {

// The image file name of a process: the target of /proc/<pid>/exe, or argv[0]
// when the link cannot be read. Empty for zombies and kernel threads.
std::string ImageName(const std::string& pid) {
  char buffer[4096];
  const ssize_t length = readlink(("/proc/" + pid + "/exe").c_str(), buffer, sizeof buffer);
  if (length > 0 && static_cast<size_t>(length) < sizeof buffer)
    return std::string(buffer, static_cast<size_t>(length));
  std::ifstream cmdline("/proc/" + pid + "/cmdline", std::ios::binary);
  std::string argv0;
  std::getline(cmdline, argv0, '\0');
  return argv0;
}

// Whether the process runs under this process's effective user (the owner of
// its /proc entry).
bool SameUser(const std::string& pid) {
  struct stat status;
  return stat(("/proc/" + pid).c_str(), &status) == 0 && status.st_uid == geteuid();
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

TProcessId FindProcessByName(const std::string& executableName) {
  std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
  if (!proc) return 0;
  // /proc lists processes in no promised order; visit them by id, the order
  // of the system's own process table.
  std::vector<TProcessId> ids;
  while (const dirent* entry = readdir(proc.get())) {
    const std::string name = entry->d_name;
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    ids.push_back(static_cast<TProcessId>(std::stoul(name)));
  }
  std::sort(ids.begin(), ids.end());
  TProcessId found = 0;
  for (const TProcessId id : ids) {
    const std::string pid = std::to_string(id);
    if (!SameUser(pid)) continue;
    const std::string image = ImageName(pid);
    if (image.empty()) continue;
    const size_t separator = image.find_last_of('/');
    const std::string base = separator == std::string::npos ? image : image.substr(separator + 1);
    if (SameProcessName(base, executableName) || SameProcessName(image, executableName)) found = id;
  }
  return found;
}

void KillProcess(TProcessId processId) {
  // A negative pid would address a whole process group.
  if (processId == 0 || processId > 0x7FFFFFFFu) return;
  // An ended child that is not yet reaped still takes the signal; ESRCH is
  // only for a process that is gone.
  if (kill(static_cast<pid_t>(processId), SIGKILL) != 0 && errno != ESRCH)
    RaiseLastOSError("Cannot end process " + std::to_string(processId));
}

}  // namespace kiv
