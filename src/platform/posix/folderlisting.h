#pragma once
// The listing of a folder already open, shared by the walk by name and the
// folder handles. Only code under platform/posix includes this.

#include <vector>

#include "platform/filewalk.h"

namespace kiv {

// What `name` in the open folder `folder` is, not followed (PathKind).
TPathKind KindAt(int folder, const char* name);

// The entries of the open folder `folder` (ListFolder); the descriptor stays
// open and its own, and each listing starts from the first entry.
std::vector<TFolderEntry> ListOpenFolder(int folder, TListing what);

}  // namespace kiv
