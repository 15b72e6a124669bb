#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace kiv {

std::string UserLocalDataFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && *state == '/') return std::string(state) + "/kiv";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/') return "";
  return std::string(home) + "/.local/state/kiv";
}

// Folders are created as the process's file mode mask allows, which may let
// the user's group write them.
void KeepToUser(const std::string& folder) { ::chmod(folder.c_str(), 0700); }

}  // namespace kiv
