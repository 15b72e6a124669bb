#pragma once
// Small files the update keeps (the file list and its copies, the release
// floor, the list's validators), read and written whole. A file is written as
// a new file of a name nobody else uses beside its place (platform/uniquefile.h:
// in a folder other users may write, a fixed temporary name could be a link
// planted to redirect the write), then renamed over the old one, so that a
// reader never sees half of it. The temporary name ends in the suffix the
// caller gives, one the synchroniser's leftover scan removes after a crash.

#include <cstdint>
#include <string>

namespace kiv {

class TFolderHandle;

// The bytes of the file at `path`; false when it is missing, unreadable or
// larger than `maxBytes`. Never raises.
bool ReadWholeFile(const std::string& path, std::int64_t maxBytes, std::string& bytes);

// Puts `bytes` at `path` as said above; a replacement another program holds
// for a moment is retried for `retryMs`. Raises the file system's error, and
// then no temporary file is left.
void WriteWholeFile(const std::string& path, const std::string& bytes, const std::string& temporarySuffix,
                    unsigned retryMs = 0);

// The same for the file `name` directly in `folder`, created and renamed
// through the folder's handle (platform/folderhandle.h): for a folder held
// open whose name another user could point elsewhere meanwhile.
void WriteWholeFile(const TFolderHandle& folder, const std::string& name, const std::string& bytes,
                    const std::string& temporarySuffix, unsigned retryMs = 0);

}  // namespace kiv
