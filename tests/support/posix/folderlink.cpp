#include "support/folderlink.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/fspath.h"

namespace kiv::testsupport {

bool PlantedLinksOutliveRemoval() { return false; }

bool MakeFolderLink(const std::string& link, const std::string& target) {
  std::error_code error;
  std::filesystem::create_directory_symlink(kiv::Utf8Path(target), kiv::Utf8Path(link), error);
  return !error;
}

bool MakeForeignFolderLink(const std::string& link, const std::string& target) {
  // Only root may give a file away; "nobody" stands for the other user.
  constexpr uid_t kNobody = 65534;
  if (::geteuid() != 0 || !MakeFolderLink(link, target)) return false;
  if (::lchown(link.c_str(), kNobody, kNobody) == 0) return true;
  RemovePlantedLink(link);
  return false;
}

void RemovePlantedLink(const std::string& link) {
  std::error_code error;
  std::filesystem::remove(kiv::Utf8Path(link), error);
}

}  // namespace kiv::testsupport
