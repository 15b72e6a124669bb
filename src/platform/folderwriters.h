#pragma once
// Who may change what lies in a folder: the question a cache of file facts
// must ask before it trusts facts that a writer could have set back.

#include <string>

namespace kiv {

// True when a user other than the one the process runs as may create,
// replace or rewrite files in `folder`, or give himself that right; also when
// it cannot be told. Administrators and the system itself are not counted:
// they can change anything of anyone's.
//  - Windows: the folder's owner is not the user, the Administrators group,
//    the system or the installer service; or its access list (a missing one
//    grants everything) allows writing, deleting or changing permissions to
//    any other account or group (Everyone, Users, Authenticated Users, another
//    user...), including entries that only files and subfolders inherit.
//  - POSIX: the folder belongs to another user than this one or root, or its
//    group or others may write it (an access list shows in the group bits).
bool OtherUsersMayWrite(const std::string& folder);

}  // namespace kiv
