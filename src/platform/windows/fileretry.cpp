#include "platform/fileretry.h"

#include <windows.h>

#include "platform/windows/wide.h"

namespace kiv {

bool TryDeleteFile(const std::string& path, unsigned long& errorCode) {
  if (DeleteFileW(WidePath(path).c_str())) return true;
  errorCode = GetLastError();
  return IsFileNotFoundError(errorCode);
}

bool IsFileNotFoundError(unsigned long errorCode) {
  return errorCode == ERROR_FILE_NOT_FOUND || errorCode == ERROR_PATH_NOT_FOUND;
}

bool IsFileBusyError(unsigned long errorCode) {
  // A file deleted while others still hold it stays, refusing every open,
  // until the last of them lets it go.
  return errorCode == ERROR_ACCESS_DENIED || errorCode == ERROR_DELETE_PENDING || IsSharingViolation(errorCode);
}

bool IsSharingViolation(unsigned long errorCode) {
  return errorCode == ERROR_SHARING_VIOLATION || errorCode == ERROR_LOCK_VIOLATION ||
         errorCode == ERROR_USER_MAPPED_FILE;
}

}  // namespace kiv
