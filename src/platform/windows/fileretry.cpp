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

}  // namespace kiv
