/*
 * Moves and copies files on POSIX and raises EOSError, naming the paths, when a step fails.
 */
#include "platform/fileops.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/fileretry.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"

namespace kiv {

void MoveFileReplacing(const std::string& from, const std::string& to) {
  // rename replaces an existing target in one step, but only within one file system; across file
  // systems it fails with EXDEV.
  if (std::rename(from.c_str(), to.c_str()) != 0) RaiseLastOSError(MessageText("scannotmove", {from, to}));
}

void CopyToNewFile(const std::string& from, const std::string& to) {
  unsigned long code = 0;
  // The target is deleted first, so the copy below starts from a free name; a missing target is
  // fine.
  if (!TryDeleteFile(to, code)) RaiseOSError(MessageText("scannotreplace", {to}), code);
  // A failure that leaves error clear is reported with EIO.
  std::error_code error;
  // Without overwrite_existing the copy refuses a name that exists again.
  if (!std::filesystem::copy_file(from, to, error))
    RaiseOSError(MessageText("scannotcopy", {from, to}), static_cast<unsigned long>(error ? error.value() : EIO));
}

}  // namespace kiv
