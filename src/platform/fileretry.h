#pragma once
// Replacing and deleting files that another program may hold for a moment.
// On Windows a fresh file is often opened by an antivirus scanner right after
// it was written, and a replacement or deletion then fails with a sharing
// violation or an access denial for a fraction of a second; an indexer or a
// backup program may hold one for longer. These calls try again, with pauses
// that grow (kFirstRetryPauseMs doubling up to kLongestRetryPauseMs), until
// the time the caller allows is over. Only a refusal that may pass is tried
// again (IsFileBusyError); any other failure is raised at once.

#include <chrono>
#include <string>

namespace kiv {

constexpr unsigned kFirstRetryPauseMs = 50;
constexpr unsigned kLongestRetryPauseMs = 1000;

// The pauses between attempts, from the first one on: each twice the one
// before, at most kLongestRetryPauseMs, and never past the time allowed.
class TRetryPauses {
 public:
  // The time allowed starts now.
  explicit TRetryPauses(unsigned timeoutMs);
  // Sleeps the next pause and returns true, or returns false at once when
  // the time allowed is over: the attempt just made was the last.
  bool Wait();

 private:
  std::chrono::steady_clock::time_point deadline_;
  unsigned nextMs_ = kFirstRetryPauseMs;
};

// Deletes a file (never a folder). A file that does not exist counts as deleted.
// Returns false when it still exists after `timeoutMs` milliseconds of attempts.
bool DeleteFileRetrying(const std::string& path, unsigned timeoutMs);

// MoveFileReplacing(from, to), tried again until `timeoutMs` milliseconds have
// passed. When the last attempt was refused by another program or by the
// file's rights, raises EFileInUse (platform/fileinuse.h) naming `to` and
// what holds it (or `from`, when only that one is known to be held); any
// other failure raises its EOSError at once. `to` is then unchanged. A
// missing `from` fails at once. Works by name: for files outside the client
// folder (the client folder's go through platform/folderhandle.h).
void MoveFileReplacingRetrying(const std::string& from, const std::string& to, unsigned timeoutMs);

// Platform parts of the above.
bool TryDeleteFile(const std::string& path, unsigned long& errorCode);  // true: deleted or absent
bool IsFileNotFoundError(unsigned long errorCode);
// A refusal that may pass when the program holding the file lets it go:
// Windows: sharing and lock violations, access denied (also a read-only
// target, a folder where a file goes, or a file being deleted), a mapped
// file; POSIX: EACCES, EPERM (also an immutable file), EBUSY, ETXTBSY, and
// EISDIR and ENOTEMPTY for a folder where a file goes, as Windows has it.
bool IsFileBusyError(unsigned long errorCode);
// The part of those that says another program has the file open (Windows:
// sharing and lock violations, a mapped file; POSIX: EBUSY, ETXTBSY).
bool IsSharingViolation(unsigned long errorCode);

}  // namespace kiv
