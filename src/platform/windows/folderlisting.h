#pragma once
// The entries of a folder open in a handle, read from the folder's index, and
// what an entry's attributes make of it. Only code under platform/windows
// includes this.

#include <windows.h>

#include <vector>

#include "platform/filewalk.h"

namespace kiv {

// Every reparse point that is a folder is taken for a link: junctions and
// symbolic links alike (and whatever else a filter driver puts there), as a
// walk cannot tell where it leads without following it. A reparse point that
// is no folder is a file link: removing it removes the link.
TPathKind KindOfAttributes(DWORD attributes);

// The entries of the folder open in `folder` (opened for FILE_LIST_DIRECTORY
// and FILE_READ_ATTRIBUTES, synchronous), "." and ".." left out, from the
// start of the folder whatever was read through the handle before; empty
// when the handle is no folder.
std::vector<TFolderEntry> ListOpenFolder(HANDLE folder);

}  // namespace kiv
