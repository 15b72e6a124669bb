#include "update/releaseplacement.h"

#include <exception>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/fileinusetext.h"
#include "core/resources.h"
#include "platform/filewalk.h"
#include "platform/folderhandles.h"
#include "platform/paths.h"
#include "platform/sha1.h"
#include "update/filecomparation.h"
#include "update/foldercleanup.h"
#include "update/staging.h"

namespace kiv {

namespace {

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void Step(const TPlacementStep& step) {
  if (step) step();
}

// Makes the staged files durable, then each folder holding them once; those
// in `durable`, and folders holding only such, were made durable before.
void FlushStaged(const TFolderHandle& top, const TFileHashList& place, const std::unordered_set<std::string>& durable) {
  std::map<std::string, TFolderHandle> folders;
  for (const TFileHash& entry : place) {
    if (durable.count(FileNameKey(entry.FileName)) != 0) continue;
    const std::string file = TStaging::RelativeOf(entry.FileName);
    const std::string parent = ParentOf(file);
    auto found = folders.find(parent);
    if (found == folders.end()) {
      found = folders.emplace(parent, parent.empty() ? TFolderHandle() : top.OpenFolder(parent)).first;
    }
    const TFolderHandle& folder = found->second.Valid() ? found->second : top;
    folder.FlushFile(file.substr(parent.empty() ? 0 : parent.size() + 1));
  }
  for (const auto& [parent, folder] : folders) (folder.Valid() ? folder : top).Flush();
}

void FlushFolders(const TFolderHandle& top, const std::set<std::string>& folders) {
  for (const std::string& folder : folders) {
    // A folder the change emptied and removed is no longer there to flush;
    // its parent, flushed too, records that.
    if (!folder.empty() && KindBelow(top, folder) != TPathKind::Folder) continue;
    FlushFolderBelow(top, folder);
  }
}

// Removes the real folder `relative` when it holds no file, only folders
// and links (no release has links: they go themselves, never what they lead
// to).
bool RemoveEmptyFolders(TFolderHandles& folders, const std::string& relative) {
  for (const TFolderEntry& child : folders.Open(relative).List()) {
    const std::string inner = relative + "/" + child.Name;
    if (child.Kind == TPathKind::Folder) {
      if (!RemoveEmptyFolders(folders, inner)) return false;
    } else if (child.Kind == TPathKind::Link) {
      if (!folders.Delete(inner, 0)) return false;
    } else {
      return false;
    }
  }
  return folders.RemoveEmptyFolder(relative);
}

// Every folder on the way to `path` (each prefix), outermost first.
std::vector<std::string> FoldersOnTheWay(const std::string& path) {
  std::vector<std::string> folders;
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
    folders.push_back(path.substr(0, slash));
  return folders;
}

// Step 3, written so that it may be run again on a change cut off in the
// middle: what is done already is recognised and skipped. The folders it
// changed are for the caller to make durable.
std::set<std::string> Forward(const TFolderHandle& top, const TPlacementPlan& plan, unsigned retryMs,
                              const TPlacementStep& step) {
  // Each folder is opened once for the whole change: hundreds of renames in
  // a few folders.
  TFolderHandles folders(top);
  std::set<std::string> changed{std::string(), std::string(TStaging::kFolderName) + "/" + TStaging::kOldFolder};
  for (std::size_t i = 0; i < plan.Aside.size(); ++i) {
    const std::string& path = plan.Aside[i];
    const std::string aside = TStaging::AsideOf(i);
    if (folders.KindOf(aside) != TPathKind::None) continue;  // moved already
    const TPathKind kind = folders.KindOf(path);
    if (kind == TPathKind::None) continue;  // gone already
    if (kind == TPathKind::Folder) throw EFileInTheWay(MessageOf(sfolderinplaceoffile, {ToNativeSlashes(path)}));
    folders.Move(path, aside, retryMs);
    changed.insert(ParentOf(path));
    Step(step);
  }
  for (const TFileHash& entry : plan.Place) {
    const std::string staged = TStaging::RelativeOf(entry.FileName);
    if (folders.KindOf(staged) == TPathKind::None) continue;  // placed already
    // Where the release before had a file, the new one may need a folder,
    // and the reverse: after the moves aside only empty folders may stand
    // in the way.
    for (const std::string& folder : FoldersOnTheWay(entry.FileName)) {
      const TPathKind kind = folders.KindOf(folder);
      if (kind == TPathKind::None) break;
      if (kind != TPathKind::Folder) throw EFileInTheWay(MessageOf(sfileinplaceoffolder, {ToNativeSlashes(folder)}));
    }
    const TPathKind there = folders.KindOf(entry.FileName);
    if (there == TPathKind::Link && !folders.Delete(entry.FileName, retryMs))
      throw EFileInTheWay(MessageOf(slinkinplaceoffile, {ToNativeSlashes(entry.FileName)}));
    if (there == TPathKind::Folder && !RemoveEmptyFolders(folders, entry.FileName))
      throw EFileInTheWay(MessageOf(sfullfolderinplaceoffile, {ToNativeSlashes(entry.FileName)}));
    folders.Move(staged, entry.FileName, retryMs);
    for (const std::string& folder : FoldersOnTheWay(entry.FileName)) changed.insert(folder);
    Step(step);
  }
  return changed;
}

// Undoes what Forward did, in reverse; what it never did is skipped.
void Backward(const TFolderHandle& top, const TPlacementPlan& plan, unsigned retryMs, const TPlacementStep& step) {
  TFolderHandles folders(top);
  std::set<std::string> changed{std::string(), std::string(TStaging::kFolderName) + "/" + TStaging::kOldFolder};
  for (auto entry = plan.Place.rbegin(); entry != plan.Place.rend(); ++entry) {
    const std::string staged = TStaging::RelativeOf(entry->FileName);
    if (folders.KindOf(staged) != TPathKind::None) continue;  // never placed
    if (folders.KindOf(entry->FileName) != TPathKind::File) continue;
    folders.Move(entry->FileName, staged, retryMs);
    changed.insert(ParentOf(entry->FileName));
    Step(step);
  }
  // Folders the change made for new files, innermost first; one that holds
  // anything else stays.
  std::set<std::string, std::greater<>> made;
  for (const TFileHash& entry : plan.Place)
    for (const std::string& folder : FoldersOnTheWay(entry.FileName)) made.insert(folder);
  for (const std::string& folder : made)
    if (folders.RemoveEmptyFolder(folder)) changed.insert(ParentOf(folder));
  for (std::size_t i = plan.Aside.size(); i-- > 0;) {
    const std::string& path = plan.Aside[i];
    const std::string aside = TStaging::AsideOf(i);
    if (folders.KindOf(aside) == TPathKind::None) continue;  // never moved
    if (folders.KindOf(path) == TPathKind::Folder) RemoveEmptyFolders(folders, path);
    folders.Move(aside, path, retryMs);
    for (const std::string& folder : FoldersOnTheWay(path)) changed.insert(folder);
    changed.insert(ParentOf(path));
    Step(step);
  }
  FlushFolders(top, changed);
}

TMessage CauseOf(const std::exception& error) {
  // A held or marked file is told as the user can act on it: which file,
  // and what holds it where the system can tell.
  if (const auto* held = dynamic_cast<const EFileInUse*>(&error)) return FileInUseText(*held);
  const auto* own = dynamic_cast<const Exception*>(&error);
  return own != nullptr ? own->Said() : TMessage(error.what());
}

// Forward, rolled back whole when it fails; the rollback's own failure keeps
// the journal and raises the first cause.
std::set<std::string> ForwardOrBack(const TFolderHandle& top, const TPlacementPlan& plan, unsigned retryMs,
                                    const TPlacementStep& step) {
  try {
    return Forward(top, plan, retryMs, step);
  } catch (const std::exception& error) {
    const TMessage cause = CauseOf(error);
    // When this fails too, the journal stays: the next start tries again.
    Backward(top, plan, retryMs, step);
    TPlacementJournal(top).Remove(retryMs);
    throw EPlacementRolledBack(MessageOf(splacementrolledback, {cause}));
  }
}

// Every file the plan places has the journal's digest in the user's list,
// and that digest now, staged or placed.
bool Verified(const TFolderHandle& top, const TPlacementPlan& plan, const std::string& listPath) {
  TFileHashList listed;
  const THashListEnd end = ReadFileHashList(listPath, listed).End;
  if (end != THashListEnd::Complete && end != THashListEnd::TrailingEmptyLines) return false;
  std::unordered_map<std::string, TSHA1Digest> digests;
  for (const TFileHash& entry : listed) digests.emplace(FileNameKey(entry.FileName), entry.Digest);
  for (const TFileHash& entry : plan.Place) {
    const auto found = digests.find(FileNameKey(entry.FileName));
    if (found == digests.end() || found->second != entry.Digest) return false;
    const std::string staged = TStaging::RelativeOf(entry.FileName);
    const bool isStaged = KindBelow(top, staged) == TPathKind::File;
    const std::string relative = isStaged ? staged : entry.FileName;
    if (!isStaged && KindBelow(top, relative) != TPathKind::File) return false;
    bool opened = false;
    if (SHA1OfFile(JoinPath(top.Path(), relative), &opened) != entry.Digest || !opened) return false;
  }
  return true;
}

}  // namespace

TPlacementSeal PlaceReleaseUnsealed(const TFolderHandle& top, TPlacementPlan plan, unsigned retryMs,
                                    const TPlacementStep& step, const std::unordered_set<std::string>& durable) {
  plan.Done = false;
  FlushStaged(top, plan.Place, durable);
  TPlacementJournal(top).Write(plan);
  TPlacementSeal seal;
  seal.Folders = ForwardOrBack(top, plan, retryMs, step);
  seal.Plan = std::move(plan);
  return seal;
}

void SealPlacement(const TFolderHandle& top, TPlacementSeal& seal) {
  FlushFolders(top, seal.Folders);
  seal.Plan.Done = true;
  TPlacementJournal(top).Write(seal.Plan);
}

void PlaceRelease(const TFolderHandle& top, TPlacementPlan plan, unsigned retryMs, const TPlacementStep& step,
                  const std::unordered_set<std::string>& durable) {
  TPlacementSeal seal = PlaceReleaseUnsealed(top, std::move(plan), retryMs, step, durable);
  SealPlacement(top, seal);
}

void DiscardAside(const TFolderHandle& top, const TPlacementPlan& plan, unsigned retryMs,
                  const TAsideDiscarded& discarded) {
  for (std::size_t i = 0; i < plan.Aside.size(); ++i) {
    if (discarded) discarded(i, false);
    DeleteBelow(top, TStaging::AsideOf(i), retryMs);
    if (discarded) discarded(i, true);
  }
  RemoveTreeBelow(top, std::string(TStaging::kFolderName) + "/" + TStaging::kOldFolder);
  TPlacementJournal(top).Remove(retryMs);
}

TRecovery RecoverPlacement(const TFolderHandle& top, const std::string& listPath, unsigned retryMs,
                           const TPlacementStep& step, TPlacementPlan& plan) {
  if (top.KindOf(TPlacementJournal::kFileName) == TPathKind::None) return TRecovery::None;
  const TPlacementJournal journal(top);
  if (!journal.Read(plan)) {
    journal.Remove(retryMs);
    return TRecovery::Dropped;
  }
  if (plan.Done) {
    DiscardAside(top, plan, retryMs, {});
    return TRecovery::Finished;
  }
  if (Verified(top, plan, listPath)) {
    try {
      TPlacementSeal seal{plan, ForwardOrBack(top, plan, retryMs, step)};
      SealPlacement(top, seal);
      plan = seal.Plan;
      DiscardAside(top, plan, retryMs, {});
      return TRecovery::Finished;
    } catch (const EPlacementRolledBack&) {
      return TRecovery::RolledBack;
    }
  }
  Backward(top, plan, retryMs, step);
  journal.Remove(retryMs);
  return TRecovery::RolledBack;
}

}  // namespace kiv
