#pragma once
// Where the launcher keeps what it learnt about a client folder for the user it
// runs as. The client folder of a per-machine installation is writable by every
// user, so anything that must not be forged or rolled back by another user (the
// digest cache, the highest release accepted) lives here instead: a folder
// below the user's own local application data that only that user can write.

#include <string>

namespace kiv {

// The user's state folder for `clientFolder`, created (with its parents) when
// missing: <local application data>\KIV\state\<key> on Windows,
// $XDG_STATE_HOME/kiv/state/<key> (default ~/.local/state) elsewhere. <key> is
// the hexadecimal SHA-1 of the client folder's file-name key, so two spellings
// of one folder share it and two folders never do. Returns "" when the user has
// no such folder or it cannot be created; callers then keep nothing (and trust
// nothing) across runs.
std::string UserStateFolder(const std::string& clientFolder);

// Test seam: the base folder that stands in for the user's local application
// data (both systems); "" restores the real one.
void SetUserStateBaseForTesting(const std::string& base);

}  // namespace kiv
