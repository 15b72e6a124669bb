/*
 * Reads small files whole under a size limit, and writes them by filling a freshly created
 * temporary file beside the target and renaming it over the target. Both writers close the
 * temporary before the rename. On any failure they close and delete it, then rethrow the original
 * error.
 */
#include "update/wholefile.h"

#include <memory>

#include "platform/exception.h"
#include "platform/fileretry.h"
#include "platform/filestream.h"
#include "platform/folderhandle.h"
#include "platform/uniquefile.h"

namespace kiv {

bool ReadWholeFile(const std::string& path, std::int64_t maxBytes, std::string& bytes) {
  bytes.clear();
  if (path.empty()) return false;
  try {
    TFileStream file(path, TFileStream::fmOpenRead);
    // The limit is checked before the buffer is sized, so an oversized file allocates nothing; an
    // empty file skips ReadBuffer entirely.
    if (file.Size() > maxBytes) return false;
    bytes.resize(static_cast<std::size_t>(file.Size()));
    if (!bytes.empty()) file.ReadBuffer(bytes.data(), bytes.size());
    return true;
  } catch (const Exception&) {
    bytes.clear();
    return false;
  }
}

void WriteWholeFile(const std::string& path, const std::string& bytes, const std::string& temporarySuffix,
                    unsigned retryMs) {
  std::unique_ptr<TFileStream> file = CreateUniqueFile(path + ".", temporarySuffix);
  const std::string temporary = file->FileName();
  try {
    file->Write(bytes.data(), bytes.size());
    file->Close();
    // The stream is destroyed before the rename, so none of our handles stays open on the
    // temporary while it is moved into place.
    file.reset();
    MoveFileReplacingRetrying(temporary, path, retryMs);
  } catch (...) {
    file.reset();
    unsigned long code = 0;
    TryDeleteFile(temporary, code);
    throw;
  }
}

void WriteWholeFile(const TFolderHandle& folder, const std::string& name, const std::string& bytes,
                    const std::string& temporarySuffix, unsigned retryMs) {
  const std::string temporary = name + "." + RandomNamePart() + temporarySuffix;
  std::unique_ptr<TFileStream> file = folder.CreateNew(temporary);
  try {
    file->Write(bytes.data(), bytes.size());
    file->Close();
    file.reset();
    MoveReplacingRetrying(folder, temporary, folder, name, retryMs);
  } catch (...) {
    file.reset();
    unsigned long code = 0;
    folder.TryDelete(temporary, code);
    throw;
  }
}

}  // namespace kiv
