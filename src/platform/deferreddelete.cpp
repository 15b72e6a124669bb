/*
 * Runs the helper copy's part of deleting an executable once its process has ended.
 */
#include "platform/deferreddelete.h"

#include <filesystem>
#include <system_error>

#include "platform/fileretry.h"
#include "platform/fspath.h"

namespace kiv {

bool FinishDeleteAfterExit(std::uint32_t processId, const std::string& file, const std::string& folder,
                           unsigned timeoutMs) {
  WaitForProcessExit(processId, timeoutMs);
  const bool deleted = DeleteFileRetrying(file, timeoutMs);
  std::error_code error;
  // The folder's removal error is ignored; only the file's deletion decides the result.
  if (!folder.empty()) std::filesystem::remove(Utf8Path(folder), error);  // refuses a folder that is not empty
  DeleteSelfAtRestart();
  return deleted;
}

}  // namespace kiv
