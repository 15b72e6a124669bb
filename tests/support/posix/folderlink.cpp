/*
 * POSIX link planting through std::filesystem. Links are plain directory symlinks, removed like
 * files, so none outlive removal. The foreign variant changes the owner of the link itself.
 */
#include "support/folderlink.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/fspath.h"

namespace kiv::testsupport {

bool PlantedLinksOutliveRemoval() { return false; }

bool MakeFolderLink(const std::string& link, const std::string& target) {
  std::error_code error;
  // create_directory_symlink takes the target first and the new link second; failure is reported
  // through `error` instead of an exception.
  std::filesystem::create_directory_symlink(kiv::Utf8Path(target), kiv::Utf8Path(link), error);
  return !error;
}

bool MakeForeignFolderLink(const std::string& link, const std::string& target) {
  // Only root may give a file away; "nobody" stands for the other user.
  constexpr uid_t kNobody = 65534;
  if (::geteuid() != 0 || !MakeFolderLink(link, target)) return false;
  // lchown changes the link's own owner, never its target's. If it fails, the link is removed, so
  // a false result leaves nothing planted.
  if (::lchown(link.c_str(), kNobody, kNobody) == 0) return true;
  RemovePlantedLink(link);
  return false;
}

void RemovePlantedLink(const std::string& link) {
  std::error_code error;
  // Removing a symlink deletes only the link; errors, such as a link already gone, are ignored.
  std::filesystem::remove(kiv::Utf8Path(link), error);
}

std::vector<std::string> SwapFoldersForLinks(const std::vector<std::string>& folders, const std::string& target) {
  std::vector<std::string> links;
  for (const std::string& folder : folders) {
    std::error_code error;
    std::filesystem::rename(kiv::Utf8Path(folder), kiv::Utf8Path(folder + "-aside"), error);
    // If the rename fails, the folder stays and no link is listed. If the rename works but linking
    // fails, the folder remains under its "-aside" name and is also left out of the result.
    if (!error && MakeFolderLink(folder, target)) links.push_back(folder);
  }
  return links;
}

void RemovePlantedLinks(const std::vector<std::string>& links) {
  for (const std::string& link : links) RemovePlantedLink(link);
}

}  // namespace kiv::testsupport
