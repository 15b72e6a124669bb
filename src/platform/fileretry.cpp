#include "platform/fileretry.h"

#include <algorithm>

#include "platform/fileinuse.h"
#include "platform/fileops.h"
#include "platform/filewalk.h"
#include "platform/oserror.h"
#include "platform/sleep.h"

namespace kiv {

TRetryPauses::TRetryPauses(unsigned timeoutMs)
    : deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)) {}

bool TRetryPauses::Wait() {
  const auto now = std::chrono::steady_clock::now();
  if (now >= deadline_) return false;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now).count();
  // One more attempt right at the end of the time allowed, not a pause
  // that ends past it.
  SleepMs(static_cast<unsigned>(std::min<long long>(nextMs_, left)));
  nextMs_ = std::min(nextMs_ * 2, kLongestRetryPauseMs);
  return true;
}

bool DeleteFileRetrying(const std::string& path, unsigned timeoutMs) {
  TRetryPauses pauses(timeoutMs);
  for (;;) {
    unsigned long code = 0;
    if (TryDeleteFile(path, code)) return true;
    if (!pauses.Wait()) return false;
  }
}

void MoveFileReplacingRetrying(const std::string& from, const std::string& to, unsigned timeoutMs) {
  TRetryPauses pauses(timeoutMs);
  for (;;) {
    try {
      MoveFileReplacing(from, to);
      return;
    } catch (const EOSError& error) {
      if (!IsFileBusyError(error.Code())) throw;
      // The file being replaced is the one the user knows; the new one is
      // named only when it alone is known to be held.
      if (pauses.Wait()) continue;
      // A folder on either side is no file in use.
      if (PathKind(to) == TPathKind::Folder || PathKind(from) == TPathKind::Folder) throw;
      RaiseFileInUse(error.Message(), error.Code(), to, TFileBlock::Unknown, from);
    }
  }
}

}  // namespace kiv
