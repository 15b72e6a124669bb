// The synchroniser's last phase: the staged release placed in one journaled
// change (update/releaseplacement.h), what it replaces or no longer lists
// discarded, and a change cut off by an earlier run finished or rolled back
// before anything else.
#include "update/filesynchronizer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "core/resources.h"
#include "platform/folderhandle.h"
#include "platform/folderhandles.h"
#include "platform/nativepath.h"
#include "update/foldercleanup.h"
#include "update/listcopy.h"
#include "update/placementjournal.h"
#include "update/releaseplacement.h"
#include "update/staging.h"
#include "update/stagedrelease.h"
#include "update/syncsteps.h"

namespace kiv {

using namespace syncsteps;

void TFileSinchronizer::FinishCutPlacement() {
  if (run_.Top.KindOf(TPlacementJournal::kFileName) == TPathKind::None) return;
  DoProgress(sfinishingcutupdate, lastProgress_);
  run_.Changed = true;
  // The list the placement was made for is the user's copy: the client
  // folder's SHA1SUMS may have been rewritten by anyone. Without a copy ("")
  // the list does not read, and the change is rolled back.
  TPlacementPlan plan;
  const TRecovery recovery = RecoverPlacement(run_.Top, UserListCopyPath(run_.LocalDir), FileRetryTimeoutMs,
                                              [this] { DoProgress("", lastProgress_); }, plan);
  if (recovery == TRecovery::Finished) {
    TFileHashList removed;
    for (const std::string& path : plan.Aside) removed.push_back(TFileHash{path, TSHA1Digest{}, std::string()});
    RemoveEmptiedFolders(run_.Top, removed, TIgnoreList(run_.IgnorePatterns));
  }
  // Partial downloads of the run that follows are kept for it.
  TStaging(run_.Top).RemoveKeepingPartials();
}

bool TFileSinchronizer::PlaceStagedFiles(const TFileHashList& instantUpgrade, const std::vector<std::string>& targets,
                                         const TFileHashList& toDelete) {
  // What this call staged, in the list's order.
  TPlacementPlan plan;
  for (const TFileHashList* list : {&instantUpgrade, static_cast<const TFileHashList*>(&run_.ToDownload)})
    for (const TFileHash& entry : *list) {
      const auto staged = run_.Staged.find(FileNameKey(entry.FileName));
      if (staged != run_.Staged.end() && staged->second.Digest == entry.Digest) plan.Place.push_back(staged->second);
    }
  if (plan.Place.empty() && toDelete.empty()) return false;
  // Whether anything in the way must stay is known before the change begins,
  // so that a refusal leaves the release as it was.
  {
    // Closed before the change: Windows removes no folder a handle holds.
    TFolderHandles folders(run_.Top);
    CheckTheWay(folders, targets, toDelete);
    // The files of the release before that go, and those the new one
    // replaces, are moved aside, not deleted, until the new release is
    // placed whole.
    std::unordered_set<std::string> aside;
    for (const TFileHash& entry : toDelete)
      if (aside.insert(FileNameKey(entry.FileName)).second) plan.Aside.push_back(entry.FileName);
    for (const TFileHash& entry : plan.Place)
      if (folders.KindOf(entry.FileName) == TPathKind::File && aside.insert(FileNameKey(entry.FileName)).second)
        plan.Aside.push_back(entry.FileName);
  }
  DoProgress(splacingfiles, kDownloadPhase.End());
  std::unordered_set<std::string> durable;
  for (const auto& [key, facts] : run_.Durable) durable.insert(key);
  auto tail = std::make_unique<TPlacementTail>();
  tail->Seal = PlaceReleaseUnsealed(run_.Top, std::move(plan), FileRetryTimeoutMs,
                                    [this] { DoProgress("", lastProgress_); }, durable);
  tail->Durable = run_.Durable;
  tail_ = std::move(tail);
  return true;
}

void TFileSinchronizer::FinishPlacement() {
  if (!tail_) return;
  const std::unique_ptr<TPlacementTail> tail = std::move(tail_);
  const TFolderHandle& top = tail->Top;
  const TPlacementPlan& plan = tail->Seal.Plan;
  try {
    // Until the journal says done, the files moved aside are the release
    // before: a failure here leaves them, and the journal, to the next start.
    SealPlacement(top, tail->Seal);
    // The new release is whole: what was moved aside may go.
    const TFileHashList& toDelete = tail->ToDelete;
    if (!toDelete.empty()) DoProgress(sdeletingunusedapplicationfiles, kDeletePhase.Start);
    const std::int64_t n = static_cast<std::int64_t>(toDelete.size());
    // A deletion that fails is not reported and does not stop the phase: the
    // next synchronisation empties the staging folder again.
    DiscardAside(top, plan, FileRetryTimeoutMs, [&](std::size_t index, bool done) {
      const std::int64_t i = static_cast<std::int64_t>(index);
      if (i >= n) return;
      // The names come from the folder: shown as the system writes paths.
      const std::string shown = ToNativeSlashes(plan.Aside[index]);
      if (!done)
        DoProgress(sdeletingfile + shown, kDeletePhase.At(i * 100 / n));
      else
        DoProgress(sfiledeleted + shown, kDeletePhase.At((i + 1) * 100 / n));
    });
    RemoveEmptiedFolders(top, toDelete, TIgnoreList(tail->IgnorePatterns));
    TStaging(top).Remove();
    if (tail->HadStaged) ForgetStagedRelease(tail->LocalDir);
    try {
      // What was staged ahead is not read again at the next start either.
      CarryPlacedDigests(top, tail->LocalDir, plan.Place, tail->Durable, tail->Digests);
    } catch (const Exception&) {
    }
    SaveDigestCache(tail->Digests, tail->DigestsPath);
  } catch (const std::exception&) {
    // Left as it stands: a journal not done is the next start's to finish,
    // a staging folder with files in it the next synchronisation's to empty.
  }
  DoProgress("", kDone);
}

}  // namespace kiv
