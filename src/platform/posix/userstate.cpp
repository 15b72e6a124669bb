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

}  // namespace kiv
