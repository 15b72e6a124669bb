#pragma once
// Replacing and deleting files that another program may hold for a moment.
// On Windows a fresh file is often opened by an antivirus scanner right after
// it was written, and a replacement or deletion then fails with a sharing
// violation for a fraction of a second; these calls try again until a time
// limit before they give up.

#include <string>

namespace kiv {

// Deletes a file (never a folder). A file that does not exist counts as deleted.
// Returns false when it still exists after `timeoutMs` milliseconds of attempts.
bool DeleteFileRetrying(const std::string& path, unsigned timeoutMs);

// MoveFileReplacing(from, to), tried again until `timeoutMs` milliseconds have
// passed. Raises the last attempt's EOSError; `to` is then unchanged. A missing
// `from` fails at once.
void MoveFileReplacingRetrying(const std::string& from, const std::string& to, unsigned timeoutMs);

// Platform parts of the above.
bool TryDeleteFile(const std::string& path, unsigned long& errorCode);  // true: deleted or absent
bool IsFileNotFoundError(unsigned long errorCode);

}  // namespace kiv
