#pragma once
// The one place the update believes what it kept across runs: the user's own
// state folder for a client folder (platform/userstate.h), and only while no
// other user may write in it. The client folder of a per-machine
// installation is written by every user, and a state folder that others may
// write (a profile with loose permissions, a redirected folder) is no better:
// what lies there could be forged or rolled back, so nothing is kept then.

#include <string>

namespace kiv {

// The user's state folder for `clientFolder`, created when missing; "" when
// the user has none or another user may write it.
std::string TrustedStateFolder(const std::string& clientFolder);

// JoinPath(TrustedStateFolder(clientFolder), name), or "" when there is none.
std::string TrustedStateFile(const std::string& clientFolder, const std::string& name);

}  // namespace kiv
