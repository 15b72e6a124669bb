#include "platform/fileretry.h"

#include <unistd.h>

#include <cerrno>

namespace kiv {

bool TryDeleteFile(const std::string& path, unsigned long& errorCode) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  errorCode = static_cast<unsigned long>(errno);
  return false;
}

bool IsFileNotFoundError(unsigned long errorCode) { return errorCode == ENOENT; }

bool IsFileBusyError(unsigned long errorCode) {
  // A folder standing where a file goes is refused as Windows refuses it
  // (access denied), and waited out alike: it may be gone a moment later.
  // The steps that raise tell it apart from a held file at the end.
  return errorCode == EACCES || errorCode == EPERM || errorCode == EISDIR || errorCode == ENOTEMPTY ||
         IsSharingViolation(errorCode);
}

bool IsSharingViolation(unsigned long errorCode) { return errorCode == EBUSY || errorCode == ETXTBSY; }

}  // namespace kiv
