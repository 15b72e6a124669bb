/*
 * Returns the user's state folder for a client folder, or a path inside it, but only while no
 * other user may write there; otherwise an empty string.
 */
#include "update/trustedstate.h"

#include "platform/folderwriters.h"
#include "platform/filewalk.h"
#include "platform/userstate.h"

namespace kiv {

std::string TrustedStateFolder(const std::string& clientFolder) {
  const std::string state = UserStateFolder(clientFolder);
  if (state.empty() || OtherUsersMayWrite(state)) return std::string();
  return state;
}

std::string TrustedStateFile(const std::string& clientFolder, const std::string& name) {
  const std::string state = TrustedStateFolder(clientFolder);
  return state.empty() ? std::string() : JoinPath(state, name);
}

}  // namespace kiv
