#pragma once
// Changing the client folder from one release to the next in one
// transaction, recorded in the placement journal (update/placementjournal.h):
// the new release lands whole, or the release before stays whole, whatever
// cuts the change off (a kill, a power cut, a file another program holds).
//
// Order of a change, each step on the disk before the next begins:
//   1. every staged file of the new release and the folders holding them
//      made durable;
//   2. the journal written and made durable;
//   3. the files of the release before that are replaced or no longer
//      listed moved aside (into the staging folder), then the emptied
//      folders standing where a new file goes removed, then the staged files
//      moved to their listed paths; the folders changed made durable;
//   4. the journal marked "done" and made durable;
//   5. only then the files moved aside deleted, and the journal removed.
// A step that fails in 3 (a file held by another program even after the
// retries, a read-only or immutable file, a full disk) rolls the change back
// whole: placed files go back to the staging folder, the files moved aside
// back to their paths, and the journal is removed; EPlacementRolledBack then
// names the cause. Every rename and removal goes through handles opened from
// the client folder without following links.

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <unordered_set>

#include "platform/exception.h"
#include "platform/folderhandle.h"
#include "update/placementjournal.h"

namespace kiv {

// The change could not be made; the release before is whole again. The
// message gives the cause (the file, and what holds it where that is known).
KIV_DECLARE_EXCEPTION(EPlacementRolledBack, Exception);

// Called after each rename or deletion of a change, and of its recovery.
using TPlacementStep = std::function<void()>;
// Called before (done false) and after (done true) the aside copy of
// plan.Aside[index] is deleted (step 5).
using TAsideDiscarded = std::function<void(std::size_t index, bool done)>;

// Steps 1 to 4 for `plan` (Done false; its staged files verified by the
// caller), retrying a held file for `retryMs` at each rename. Raises
// EPlacementRolledBack after a rollback; when even the rollback fails, the
// journal stays for the next start and the cause is raised as it came.
// `durable`: file-name keys (FileNameKey) of listed files whose staged copy,
// and the folder entry naming it, the caller knows to be durable already
// (made so ahead and unchanged since): step 1 leaves them, and a folder
// holding only such, alone.
void PlaceRelease(const TFolderHandle& top, TPlacementPlan plan, unsigned retryMs, const TPlacementStep& step,
                  const std::unordered_set<std::string>& durable = {});

// Steps 1 to 3 alone: the new release is in place, but neither the renames
// of step 3 nor "done" need be on the disk yet; SealPlacement does both
// (step 3's flush, step 4), and may come a while later (once the client has
// started: nothing it does waits for the disk). A cut before it finds the
// journal not done, and the next start finishes the change as for any change
// cut off (RecoverPlacement: what is placed is verified against the list).
struct TPlacementSeal {
  TPlacementPlan Plan;
  std::set<std::string> Folders;  // the folders the renames changed, relative to the client folder
};
TPlacementSeal PlaceReleaseUnsealed(const TFolderHandle& top, TPlacementPlan plan, unsigned retryMs,
                                    const TPlacementStep& step, const std::unordered_set<std::string>& durable = {});
// Makes the renames durable, then marks the journal done (seal.Plan.Done).
// Raises EOSError; the journal then stays as it was, not done.
void SealPlacement(const TFolderHandle& top, TPlacementSeal& seal);

// Step 5 for a plan marked done: deletes what was moved aside (a deletion
// that fails is left to the next synchronisation, which empties the staging
// folder), then removes the journal.
void DiscardAside(const TFolderHandle& top, const TPlacementPlan& plan, unsigned retryMs,
                  const TAsideDiscarded& discarded);

enum class TRecovery {
  None,        // no journal
  Dropped,     // a journal that is not whole (not the launcher's): removed, nothing done
  Finished,    // the change was finished: the new release is whole
  RolledBack,  // the change was undone: the release before is whole
};

// The next start's view of a journal found in `top`: a change marked done is
// completed (step 5); otherwise it is finished whole when every file it
// places is listed with the journal's digest in the file list at `listPath`
// (the user's own copy, update/listcopy.h: the journal and the staging
// folder lie where other users may write) and still has that digest, staged
// or already placed, and rolled back whole in every other case, or when
// finishing fails. `plan` receives the journal's plan. When even the rollback
// fails the journal stays and the error is raised.
TRecovery RecoverPlacement(const TFolderHandle& top, const std::string& listPath, unsigned retryMs,
                           const TPlacementStep& step, TPlacementPlan& plan);

}  // namespace kiv
