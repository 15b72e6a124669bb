#include "platform/userstate.h"

#include "platform/filewalk.h"
#include "platform/paths.h"
#include "platform/sha1.h"

namespace kiv {

namespace {
std::string& BaseForTesting() {
  static std::string base;
  return base;
}
}  // namespace

// The system's part: the user's local application data (with the launcher's
// own folder name), "" when there is none.
std::string UserLocalDataFolder();
// Takes from a state folder of the user's any right of others to write it.
void KeepToUser(const std::string& folder);

void SetUserStateBaseForTesting(const std::string& base) { BaseForTesting() = base; }

std::string UserStateFolder(const std::string& clientFolder) {
  const std::string base = BaseForTesting().empty() ? UserLocalDataFolder() : BaseForTesting();
  if (base.empty() || clientFolder.empty()) return "";
  const std::string folder = JoinPath(JoinPath(base, "state"), SHA1ToHex(SHA1OfBuffer(FileNameKey(clientFolder))));
  if (!ForceDirectories(folder)) return "";
  KeepToUser(folder);
  return folder;
}

}  // namespace kiv
