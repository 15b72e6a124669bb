/*
 * Places the user's copy of the list in his state folder.
 */
#include "update/listcopy.h"

#include "update/trustedstate.h"

namespace kiv {

std::string UserListCopyPath(const std::string& localDir) { return TrustedStateFile(localDir, kUserListCopyName); }

}  // namespace kiv
