/*
 * Sets or clears the Linux immutable inode flag through the FS_IOC_GETFLAGS and FS_IOC_SETFLAGS
 * ioctls. Support is probed by setting and then clearing the flag on a scratch file in the folder,
 * and only root gets past the first check.
 */
#include "support/immutablefile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/filewalk.h"

namespace kiv::testsupport {

bool SetImmutable(const std::string& path, bool immutable) {
  // O_NOFOLLOW makes a symlink at `path` fail to open instead of flagging what it points to.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    // A read-modify-write that changes only FS_IMMUTABLE_FL and keeps every other flag the file
    // had.
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

bool CanMakeImmutable(const std::string& folder) {
  if (::geteuid() != 0) return false;
  const std::string probe = kiv::JoinPath(folder, ".immutable-probe");
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  // The flag must be cleared again before std::remove, since an immutable file cannot be deleted.
  // The probe counts as supported only if both steps succeed.
  const bool can = SetImmutable(probe, true) && SetImmutable(probe, false);
  std::remove(probe.c_str());
  return can;
}

}  // namespace kiv::testsupport
