/*
 * Moves and copies files for callers that must replace a target, raising an OS error with a
 * message naming the paths when the system refuses.
 */
#include "platform/fileops.h"

#include <windows.h>

#include "platform/fileretry.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/windows/wide.h"

namespace kiv {

void MoveFileReplacing(const std::string& from, const std::string& to) {
  if (!MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    RaiseLastOSError(MessageText("scannotmove", {from, to}));
}

void CopyToNewFile(const std::string& from, const std::string& to) {
  unsigned long code = 0;
  // A missing target counts as deleted; any other failure stops before the copy.
  if (!TryDeleteFile(to, code)) RaiseOSError(MessageText("scannotreplace", {to}), code);
  // Fails on any name that exists again, a link included (CREATE_NEW).
  if (!CopyFileW(WidePath(from).c_str(), WidePath(to).c_str(), TRUE))
    RaiseLastOSError(MessageText("scannotcopy", {from, to}));
}

}  // namespace kiv
