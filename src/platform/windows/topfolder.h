#pragma once
// The top folder of a tree, opened from the volume root one component at a
// time with every link on the way judged by its owner. Only code under
// platform/windows includes this.

#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/handles.h"

namespace kiv {

// "\\?\C:\", "\\?\UNC\server\share\" or "\\?\Volume{...}\" and the
// components after it, of a path in the form WidePath gives; false for any
// other form (a device path, a share without its name).
bool SplitVolumeRoot(std::wstring_view path, std::wstring& root, std::vector<std::wstring>& components);

// Opens the absolute folder `path` for listing and as a root of relative
// opens (FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES |
// SYNCHRONIZE, synchronous, shared for reading, writing and deleting).
// Each component is opened relative to the one before without following a
// reparse point; one that is a reparse point is followed only when its owner
// (read from the handle) is a trusted account (platform/windows/trustedaccounts.h),
// junctions and symbolic links by the target read from their own reparse
// data, walked again component by component. Raises ELinkedFolder for a
// reparse point of another owner, EOSError when a component cannot be opened
// (a missing one: ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND) or is no folder
// (ERROR_DIRECTORY).
TWinHandle OpenTopFolder(const std::string& path);

}  // namespace kiv
