#pragma once
// An exclusive lock on a client folder, held by one process at a time across
// every user and session of the machine: a lock file in the folder, opened
// without sharing (Windows) or under flock (elsewhere). The lock goes with
// the object, or with the process when it ends in any way, so a killed
// launcher never leaves a stale lock behind. The file itself stays.

#include <memory>
#include <string>

namespace kiv {

class TFolderLock {
 public:
  // One attempt: the lock on `lockFile` (created when missing; a link at that
  // path is never followed), or nullptr when another process holds it. Raises
  // EOSError when the file can be neither created nor opened.
  static std::unique_ptr<TFolderLock> TryAcquire(const std::string& lockFile);

  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  struct THandle;  // the open lock file, defined by each system's half

 private:
  explicit TFolderLock(std::unique_ptr<THandle> handle);
  std::unique_ptr<THandle> handle_;
};

}  // namespace kiv
