#pragma once
// The user's own copy of the last file list taken for a client folder, in the
// user's state folder (update/trustedstate.h). The client folder's SHA1SUMS
// is still written, for the client and for launchers of earlier versions, but
// any user may rewrite it; what this launcher believes of a list it took
// before is only this copy: the list reused on a "not modified" answer
// (checked against the digest its validators recorded, update/listvalidators.h)
// and the list a cut placement is finished for (update/placementjournal.h).
// It holds the list's bytes exactly as they came.

#include <string>

namespace kiv {

inline constexpr char kUserListCopyName[] = "SHA1SUMS";

// Where the copy for `localDir` lies; "" when the user has no state folder
// that only he may write (nothing is kept, nothing is reused then).
std::string UserListCopyPath(const std::string& localDir);

}  // namespace kiv
