/*
 * POSIX versions: a folder counts as open when its others-write mode bit is set. Giving it away
 * chowns it to uid 65534 and leaves the group unchanged (-1).
 */
#include "support/folderaccess.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kiv::testsupport {

bool IsOpenToAllUsers(const std::string& folder) {
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && (info.st_mode & S_IWOTH) != 0;
}

bool GiveToAnotherUser(const std::string& folder) {
  constexpr uid_t kNobody = 65534;
  return ::chown(folder.c_str(), kNobody, static_cast<gid_t>(-1)) == 0;
}

}  // namespace kiv::testsupport
