/*
 * Copies file content through std::filesystem, reporting failure as a result instead of raising.
 */
#include "platform/fileops.h"

#include <filesystem>

#include "platform/filewalk.h"
#include "platform/fspath.h"

namespace kiv {

bool TryCopyFile(const std::string& from, const std::string& to) {
  std::error_code error;
  // LongPath lets either path reach any length on Windows.
  std::filesystem::copy_file(Utf8Path(LongPath(from)), Utf8Path(LongPath(to)),
                             std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

}  // namespace kiv
