#include "support/folderaccess.h"

#include <sys/stat.h>

namespace kiv::testsupport {

bool IsOpenToAllUsers(const std::string& folder) {
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && (info.st_mode & S_IWOTH) != 0;
}

}  // namespace kiv::testsupport
