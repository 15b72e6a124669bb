#pragma once
// Removing the running executable. A running program's file cannot be deleted
// on Windows, so the deletion is handed to a copy of the program in the
// temporary folder, which waits for this process to end, deletes the file and
// the folder left empty, and asks the system to delete the copy itself at the
// next restart (MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT; without
// administrator rights that request is refused and the copy stays in the
// user's temporary folder, which the system's clean-up empties).

#include <cstdint>
#include <string>

namespace kiv {

// Hands the deletion of `file` and then of `folder` (only when empty) to a
// copy of the running executable started as
//   <copy> <finishSwitch> <this process id> <file> <folder>
// Windows: the copy lies in %TEMP% under a unique name; it is started without
// a window and with the temporary folder as its working folder, so nothing
// holds `folder`. Elsewhere: the file is deleted at once (a running program's
// file can be unlinked) and the folder when empty. Raises EOSError when the
// copy cannot be made or started (elsewhere: when the file cannot be deleted).
void DeleteAfterExit(const std::string& file, const std::string& folder, const std::string& finishSwitch);

// The copy's part: waits up to `timeoutMs` for process `processId` to end,
// deletes `file` (retrying while it is still held), removes `folder` when it is
// empty, and marks the running copy for deletion at restart. True when `file`
// is gone.
bool FinishDeleteAfterExit(std::uint32_t processId, const std::string& file, const std::string& folder,
                           unsigned timeoutMs);

// Platform parts of the above.
bool WaitForProcessExit(std::uint32_t processId, unsigned timeoutMs);
void DeleteSelfAtRestart();

}  // namespace kiv
