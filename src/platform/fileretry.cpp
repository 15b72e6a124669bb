#include "platform/fileretry.h"

#include <chrono>

#include "platform/fileops.h"
#include "platform/oserror.h"
#include "platform/sleep.h"

namespace kiv {

namespace {

constexpr unsigned kPauseMs = 50;

bool TimeLeft(std::chrono::steady_clock::time_point deadline) { return std::chrono::steady_clock::now() < deadline; }

}  // namespace

bool DeleteFileRetrying(const std::string& path, unsigned timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    unsigned long code = 0;
    if (TryDeleteFile(path, code)) return true;
    if (!TimeLeft(deadline)) return false;
    SleepMs(kPauseMs);
  }
}

void MoveFileReplacingRetrying(const std::string& from, const std::string& to, unsigned timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    try {
      MoveFileReplacing(from, to);
      return;
    } catch (const EOSError& error) {
      if (IsFileNotFoundError(error.Code()) || !TimeLeft(deadline)) throw;
    }
    SleepMs(kPauseMs);
  }
}

}  // namespace kiv
