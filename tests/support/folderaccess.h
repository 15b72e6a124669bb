#pragma once
// Whether a folder is open to every local user, as GrantFolderPermissions
// leaves it: natively "others" may write it; on Windows an access entry for
// Everyone allows writing into it (Wine derives that entry from the Unix mode,
// so there it reads the same fact).

#include <string>

namespace kiv::testsupport {

bool IsOpenToAllUsers(const std::string& folder);

}  // namespace kiv::testsupport
