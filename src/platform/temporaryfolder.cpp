/*
 * Creates a folder with a fresh name under the system temporary folder, and deletes its whole tree
 * when the object is destroyed. Each name is the tag, a dash and a random number; a name already
 * taken is skipped and never reused.
 */
#include "platform/temporaryfolder.h"

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"

namespace kiv {

TTemporaryFolder::TTemporaryFolder(const std::string& tag) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) RaiseOSError(MessageText("stempfoldermissing"), static_cast<unsigned long>(error.value()));
  std::random_device random;
  // create_directory returns false with no error when the name already exists, so only then is
  // another random name tried, up to 100 times.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / Utf8Path(tag + "-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = PathUtf8(candidate);
      return;
    }
    if (error) {
      RaiseOSError(MessageText("scannotcreatetempfolder", {PathUtf8(base)}), static_cast<unsigned long>(error.value()));
    }
  }
  // Every try met an existing name, so the failure is reported as EEXIST.
  RaiseOSError(MessageText("scannotcreatetempfolder", {PathUtf8(base)}), static_cast<unsigned long>(EEXIST));
}

TTemporaryFolder::~TTemporaryFolder() {
  // Whatever was put there, links included, goes without being followed.
  RemoveTreeQuietly(path_);
}

}  // namespace kiv
