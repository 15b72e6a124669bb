#pragma once
// What the synchroniser does to the client folder besides placing listed
// files: it refuses to write through a link that leads out of the folder,
// clears obsolete files and folders that stand where a listed file goes (a
// release may turn a folder into a file or back), removes the folders a sync
// emptied and the leftovers of an interrupted sync. Files that the list names
// or the ignore patterns cover are never removed by any of these.

#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/folderhandle.h"
#include "update/filecomparation.h"

namespace kiv {

// A file that must stay (listed or ignored) stands where a listed file goes.
KIV_DECLARE_EXCEPTION(EFileInTheWay, Exception);

// Raises EUnsafePath when writing `relative` (a checked relative path) below
// `localDir` would go through a link or junction that leads out of it.
void CheckWriteTarget(const std::string& localDir, const std::string& relative);

// Before anything is placed: for every relative path in `targets`, a file
// standing where one of its folders goes, and a folder (or folder link)
// standing where the file itself goes, are removed when everything they hold
// is among the deletion candidates `toDelete` (a folder link: the link
// itself); otherwise EFileInTheWay. Deletions are retried for `retryMs`.
void ClearTheWay(const TFolderHandle& top, const std::vector<std::string>& targets, const TFileHashList& toDelete,
                 unsigned retryMs);

// What ClearTheWay would refuse (EFileInTheWay), without removing anything:
// asked before the placement begins, so that a refusal leaves the release as
// it was.
void CheckTheWay(const TFolderHandle& top, const std::vector<std::string>& targets, const TFileHashList& toDelete);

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
