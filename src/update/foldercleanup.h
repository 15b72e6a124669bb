#pragma once
// What the synchroniser does to the client folder besides placing listed
// files: it refuses to write through a link that leads out of the folder,
// checks that nothing which must stay stands where a listed file goes (a
// release may turn a folder into a file or back), removes the folders a sync
// emptied and the leftovers of an interrupted sync. Files that the list names
// or the ignore patterns cover are never removed by any of these.

#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/folderhandle.h"
#include "platform/folderhandles.h"
#include "update/filecomparation.h"

namespace kiv {

// A file that must stay (listed or ignored) stands where a listed file goes.
KIV_DECLARE_EXCEPTION(EFileInTheWay, Exception);

// Raises EUnsafePath when writing `relative` (a checked relative path) below
// `localDir` would go through a link or junction that leads out of it.
void CheckWriteTarget(const std::string& localDir, const std::string& relative);

// Before a change begins: for every relative path in `targets`, a file
// standing where one of its folders goes, or a file inside a folder standing
// where the file itself goes, that is not among the deletion candidates
// `toDelete` (it is listed, or an ignore pattern covers it) raises
// EFileInTheWay, so that the refusal leaves the release as it was. What
// may go is moved aside by the change itself (update/releaseplacement.h).
// The folders are looked at through `folders` (held open below the client
// folder).
void CheckTheWay(TFolderHandles& folders, const std::vector<std::string>& targets, const TFileHashList& toDelete);

// After the deletions: every folder that held a file of `removedFiles` and is
// empty now is removed, then its parents likewise; never the client folder itself,
// never a folder covered by `ignoreList`, never a link.
void RemoveEmptiedFolders(const TFolderHandle& top, const TFileHashList& removedFiles,
                          const TIgnoreList& ignoreList);

// Leftovers of an interrupted sync, whatever the ignore patterns say: the
// folders directly in `top` whose names begin with `folderPrefix`, and
// every file below it whose name ends with one of `suffixes`. `walked` is
// the walk of `top` (ListBelow); what is removed is taken out
// of it, so that the same walk serves the comparison after.
void RemoveLeftovers(const TFolderHandle& top, std::vector<TFolderEntry>& walked,
                     const std::vector<std::string>& suffixes, const std::string& folderPrefix);

}  // namespace kiv
