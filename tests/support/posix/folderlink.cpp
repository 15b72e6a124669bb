#include "support/folderlink.h"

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

void RemovePlantedLink(const std::string& link) {
  std::error_code error;
  std::filesystem::remove(kiv::Utf8Path(link), error);
}

}  // namespace kiv::testsupport
