#pragma once
// File operations whose portable forms are not good enough.

#include <string>

namespace kiv {

// Moves `from` over `to`, replacing `to` when it exists, in one step on the same
// volume (MoveFileExW with MOVEFILE_REPLACE_EXISTING on Windows, rename(2)
// elsewhere). Raises EOSError on failure; `to` is then unchanged.
void MoveFileReplacing(const std::string& from, const std::string& to);

// Copies the content of `from` to `to`, replacing `to` when it exists; paths of
// any length. False on any failure, nothing raised; `to` may then be left
// partly written (copy to a temporary name where that matters).
bool TryCopyFile(const std::string& from, const std::string& to);

// Copies `from` to a new file `to`. Whatever stood at `to` is deleted first
// (a link as the link itself), and the new file is created only where no name
// exists, so a link planted there is never written through. Raises EOSError
// when `to` cannot be deleted or the copy fails; `to` may then be left partly
// written (copy to a temporary name where that matters).
void CopyToNewFile(const std::string& from, const std::string& to);

}  // namespace kiv
