#include "platform/folderlock.h"

#include <windows.h>

#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {

struct TFolderLock::THandle {
  TWinHandle file;
};

std::unique_ptr<TFolderLock> TFolderLock::TryAcquire(const std::string& lockFile) {
  // No sharing at all: every other open of the file, by any user in any
  // session, fails with a sharing violation while this handle lives. A
  // reparse point at the path is opened itself, never followed, so a planted
  // link cannot make the launcher lock some other file.
  auto handle = std::make_unique<THandle>();
  handle->file.Reset(CreateFileW(WidePath(lockFile).c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle->file.Valid()) {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return nullptr;
    RaiseOSError(MessageText("scannotopenlockfile", {lockFile}), code);
  }
  return std::unique_ptr<TFolderLock>(new TFolderLock(std::move(handle)));
}

TFolderLock::TFolderLock(std::unique_ptr<THandle> handle) : handle_(std::move(handle)) {}

TFolderLock::~TFolderLock() = default;  // closing the handle ends the lock

}  // namespace kiv
