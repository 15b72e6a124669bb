#include "platform/processlist.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/filewalk.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"

namespace kiv {
namespace {

// The full path of a process's image: the target of /proc/<pid>/exe, every
// link already resolved. Empty for zombies, kernel threads and what cannot be
// read; argv[0] is never taken instead, as any program may set it to anything.
std::string ImagePath(const std::string& pid) {
  std::string buffer(4096, '\0');
  for (;;) {
    const ssize_t length = readlink(("/proc/" + pid + "/exe").c_str(), buffer.data(), buffer.size());
    if (length <= 0) return std::string();
    if (static_cast<size_t>(length) < buffer.size()) return buffer.substr(0, static_cast<size_t>(length));
    if (buffer.size() >= 1 << 20) return std::string();
    buffer.resize(buffer.size() * 2);
  }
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

TProcessId FindProcessByName(const std::string& executablePath) {
  std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
  if (!proc || executablePath.empty()) return 0;
  // The kernel names images by their resolved path: so is the one looked for.
  const std::string wanted = FileNameKey(executablePath);
  const std::string resolved = RealPath(executablePath);
  const std::string wantedResolved = resolved.empty() ? wanted : FileNameKey(resolved);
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
    const std::string image = ImagePath(pid);
    if (image.empty()) continue;
    const std::string key = FileNameKey(image);
    if (key == wanted || key == wantedResolved) found = id;
  }
  return found;
}

void KillProcess(TProcessId processId) {
  // A negative pid would address a whole process group.
  if (processId == 0 || processId > 0x7FFFFFFFu) return;
  // An ended child that is not yet reaped still takes the signal; ESRCH is
  // only for a process that is gone.
  if (kill(static_cast<pid_t>(processId), SIGKILL) != 0 && errno != ESRCH)
    RaiseLastOSError(MessageText("scannotendprocess", {std::to_string(processId)}));
}

}  // namespace kiv
