#include "platform/folderlock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/posix/fd.h"

namespace kiv {

struct TFolderLock::THandle {
  TFd fd;
};

std::unique_ptr<TFolderLock> TFolderLock::TryAcquire(const std::string& lockFile) {
  // Read access is enough for flock, so a lock file another user created
  // serves every user who can read it.
  auto handle = std::make_unique<THandle>();
  handle->fd.Reset(::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!handle->fd.Valid()) RaiseLastOSError(MessageText("scannotopenlockfile", {lockFile}));
  while (::flock(handle->fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return nullptr;
    if (errno != EINTR) RaiseLastOSError(MessageText("scannotlock", {lockFile}));
  }
  return std::unique_ptr<TFolderLock>(new TFolderLock(std::move(handle)));
}

TFolderLock::TFolderLock(std::unique_ptr<THandle> handle) : handle_(std::move(handle)) {}

TFolderLock::~TFolderLock() = default;  // closing the descriptor releases the lock

}  // namespace kiv
