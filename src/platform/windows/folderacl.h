#pragma once
// The access list that GrantFolderPermissions sets, built apart so the exact
// entry can be checked (Wine keeps no file security descriptors of its own:
// it maps them onto Unix modes). Only code under platform/windows includes this.

#include <windows.h>

#include "platform/windows/handles.h"

namespace kiv {

// An access list from SetEntriesInAclW.
using TLocalAcl = TLocalPtr<ACL>;

// A new access list holding one entry: Everyone (S-1-1-0), GENERIC_ALL, set
// access, inherited by subfolders and files. Get() is null when the system
// could not build it.
TLocalAcl BuildEveryoneFullControlAcl();

}  // namespace kiv
