/*
 * The file is deleted at once rather than after the process exits. A process's end is found by
 * polling it, and deleting oneself at restart does nothing.
 */
#include "platform/deferreddelete.h"

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/fileretry.h"
#include "platform/fspath.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/sleep.h"

namespace kiv {

void DeleteAfterExit(const std::string& file, const std::string& folder, const std::string&) {
  unsigned long code = 0;
  // A file already gone counts as deleted, since TryDeleteFile accepts ENOENT.
  if (!TryDeleteFile(file, code)) RaiseOSError(MessageText("scannotdelete", {file}), code);
  std::error_code error;
  // Removes the folder only if it is empty; a failure lands in error and is not raised.
  if (!folder.empty()) std::filesystem::remove(Utf8Path(folder), error);
}

bool WaitForProcessExit(std::uint32_t processId, unsigned timeoutMs) {
  for (unsigned waited = 0;; waited += 50) {
    // Signal 0 sends nothing; only ESRCH means the process is gone. With timeoutMs 120 it checks
    // at 0, 50, 100 and 150 ms, then returns false.
    if (kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH) return true;
    if (waited >= timeoutMs) return false;
    SleepMs(50);
  }
}

void DeleteSelfAtRestart() {}

}  // namespace kiv
