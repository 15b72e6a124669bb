#pragma once
// Opens a folder to every local user, so that the updater, running as any
// user, can replace the client's files.

#include <string>

namespace kiv {

// Windows: sets one access entry for Everyone (S-1-1-0) with GENERIC_ALL,
// inherited by subfolders and files, as the folder's explicit access list;
// entries inherited from the parent keep applying. Elsewhere: adds read, write
// and (for folders and executables) search/execute permission for group and
// others to the folder and everything below it; symbolic links are not followed.
// Never reports a failure.
void GrantFolderPermissions(const std::string& folder);

}  // namespace kiv
