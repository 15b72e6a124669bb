#pragma once
// Whether a folder is open to every local user, as GrantFolderPermissions
// leaves it: natively "others" may write it; on Windows an access entry for
// Everyone allows writing into it (Wine derives that entry from the Unix mode,
// so there it reads the same fact).

#include <string>

namespace kiv::testsupport {

bool IsOpenToAllUsers(const std::string& folder);

// Makes `folder` one that the user the tests run as does not own alone, as a
// folder another user made (natively: owned by "nobody", which takes root).
// False when this system or user cannot: the caller skips.
bool GiveToAnotherUser(const std::string& folder);

}  // namespace kiv::testsupport
