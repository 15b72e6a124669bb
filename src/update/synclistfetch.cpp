// The synchroniser's first phase: fetching the list and taking it (the
// conditional request, the refetch after a mismatch, the checks of the names
// it lists, its signature, the user's copy of it), and the files published
// beside it (the patch index, the published lengths).
#include "update/filesynchronizer.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/resources.h"
#include "platform/filewalk.h"
#include "update/listcopy.h"
#include "update/listsignature.h"
#include "update/listvalidators.h"
#include "update/placementjournal.h"
#include "update/publishedsizes.h"
#include "update/stagedrelease.h"
#include "update/staging.h"
#include "update/syncsteps.h"
#include "update/wholefile.h"

namespace kiv {

using namespace syncsteps;

namespace {

// The list request carries the cache and validator headers; every other
// request of the downloader goes without them.
class TListRequestSettings {
 public:
  TListRequestSettings(THTTPDownloader& downloader, std::vector<std::string> headers)
      : downloader_(downloader), limit_(downloader, kMaxFileListBytes) {
    downloader_.RequestHeaders = std::move(headers);
  }
  ~TListRequestSettings() { downloader_.RequestHeaders.clear(); }
  TListRequestSettings(const TListRequestSettings&) = delete;
  TListRequestSettings& operator=(const TListRequestSettings&) = delete;

 private:
  THTTPDownloader& downloader_;
  TDownloadSizeLimit limit_;
};

[[noreturn]] void RefuseList(const TMessage& reason) {
  throw EDescriptorDownloadFailed(MessageOf(sdownloaddescriptorfailed, {reason}));
}

// What every list must pass before anything is done by it, whether it just
// came from the server or is the user's copy reused on "not modified".
void CheckListEntries(const TFileHashList& list) {
  for (const TFileHash& entry : list) {
    CheckSafeRelativePath(entry.FileName, MessageOf(slistedfile));
    if (!entry.Archive.empty()) CheckSafeRelativePath(entry.Archive, MessageOf(slistedarchive));
  }
  for (const TFileHash& entry : list) {
    // A name Windows would store under another name (or as a device) would be
    // deleted and downloaded again on every start.
    for (const std::string* name : {&entry.FileName, &entry.Archive}) {
      const TMessage reason = WindowsNameReason(*name);
      if (!reason.Empty()) RefuseList(MessageOf(sunwritablelistedname, {"\"" + *name + "\": " + reason}));
    }
    // Only a .kivzip is unpacked and its files checked one by one: a file said
    // to travel in anything else would never arrive.
    if (!entry.Archive.empty() && !IsKivZip(entry.Archive))
      RefuseList(MessageOf(slistnotkivzip, {entry.Archive, entry.FileName}));
  }
}

// Keeps the list taken as the user's copy (update/listcopy.h). A copy that
// cannot be written goes: an older one must not stand for this list. Either
// way this only costs the reuse of the list at the next start.
void KeepUserListCopy(const std::string& localDir, const std::string& list) {
  const std::string path = UserListCopyPath(localDir);
  if (path.empty()) return;
  try {
    WriteWholeFile(path, list, kListTempSuffix);
  } catch (const Exception&) {
    DeleteQuietly(path);
  }
}

}  // namespace

void TFileSinchronizer::CheckListSignatureByKeys(const std::string& list) {
  const std::string url = AddNoCacheParameter(run_.BaseURL + "/" + kListSignatureName);
  std::string comment;
  try {
    run_.ListRelease = CheckListSignature(*downloader_, url, list, UpdatePublicKey, run_.LocalDir, &comment);
    run_.ListKey = UpdatePublicKey;
  } catch (const EListSignatureError& refusal) {
    if (TransitionPublicKey.empty() || TransitionPublicKey == UpdatePublicKey) throw;
    try {
      run_.ListRelease = CheckListSignature(*downloader_, url, list, TransitionPublicKey, run_.LocalDir, &comment);
      run_.ListKey = TransitionPublicKey;
    } catch (const EListSignatureError&) {
      // What the launcher's own key says is what the user and the log are told.
      throw refusal;
    }
  }
  run_.ListLauncherBuild = LauncherBuildOfTrustedComment(comment);
}

void TFileSinchronizer::CheckListedNames(const TFileHashList& remote) {
  // Two entries of one file would be staged and placed over each other, and
  // which one wins would depend on timing.
  std::unordered_set<std::string> seen;
  const std::string reserved[] = {FileNameKey(TStaging::kFolderName), FileNameKey(TPlacementJournal::kFileName),
                                  FileNameKey(kLockFileName), FileNameKey(kClaimFileName)};
  for (const TFileHash& entry : remote) {
    const std::string key = FileNameKey(entry.FileName);
    if (!seen.insert(key).second)
      throw EDescriptorDownloadFailed(
          MessageOf(sdownloaddescriptorfailed, {MessageOf(sduplicatelistedname, {"\"" + entry.FileName + "\""})}));
    const std::string top = key.substr(0, key.find('/'));
    if (std::find(std::begin(reserved), std::end(reserved), top) != std::end(reserved))
      throw EDescriptorDownloadFailed(
          MessageOf(sdownloaddescriptorfailed, {MessageOf(slistedlaunchername, {entry.FileName})}));
  }
}

void TFileSinchronizer::RefetchFileList() {
  // Without validators the list is fetched whole, whatever a cache or the
  // server's clock would say.
  const std::string validatorsPath = ListValidatorsPath(run_.LocalDir);
  if (!validatorsPath.empty()) DeleteQuietly(validatorsPath);
  run_.Remote.clear();
  run_.DeltaIndexTried = false;
  run_.Deltas.clear();
  run_.SizesTried = false;
  run_.Sizes.Clear();
  FetchFileListConditionally(run_.BaseURL + "/" + kFileListName, run_.Remote);
  CheckListedNames(run_.Remote);
}

std::string TFileSinchronizer::FetchFileList(const std::string& url, const std::vector<std::string>& requestHeaders,
                                             TFileHashList& remote) {
  auto fail = [](const TMessage& reason) { RefuseList(reason); };
  // The list is taken in memory, at most kMaxFileListBytes of it: its
  // signature is checked and its lines are read from these very bytes, which
  // are then what the local SHA1SUMS holds.
  std::string list;
  try {
    const TListRequestSettings settings(*downloader_, requestHeaders);
    list = downloader_->DownloadToString(url);
  } catch (const Exception& error) {
    run_.ListUnreachable = true;
    fail(ErrorSaid(error));
  } catch (const std::exception& error) {
    run_.ListUnreachable = true;
    fail(std::string("Exception ") + error.what());
  }
  run_.ListUnreachable = false;
  if (downloader_->NotModified()) return std::string();  // the local list stands (FetchFileListConditionally)
  // Kept before the signature's request replaces the client's last answer.
  run_.ListAnswerHeaders = downloader_->HTTPSender().Headers();

  if (!UpdatePublicKey.empty()) {
    try {
      CheckListSignatureByKeys(list);
    } catch (const EListSignatureError& error) {
      fail(error.Said());
    }
  }
  const std::uint64_t release = run_.ListRelease;

  // Read to its end before it replaces anything: a page from a captive portal
  // or a list cut short must not decide which local files are deleted.
  const THashListReading reading = ReadFileHashListText(list, remote);
  switch (reading.End) {
    case THashListEnd::Complete:
    case THashListEnd::TrailingEmptyLines:
      break;
    case THashListEnd::Malformed:
      fail(MessageOf(slistbadline, {std::to_string(reading.FailedLine)}));
      break;
    case THashListEnd::Unreadable:
      fail(MessageOf(slistunreadable));
      break;
  }
  if (remote.empty()) fail(MessageOf(slistempty));
  CheckListEntries(remote);
  run_.ListBytes = list;
  // Staged ahead, the list is only the staging's: the release in place keeps
  // its own list, here and in the user's state, until this one is placed.
  if (StageOnly) return SHA1ToHex(SHA1OfBuffer(list));
  try {
    if (!UpdatePublicKey.empty()) RememberListRelease(run_.LocalDir, release);
    WriteWholeFile(run_.Top, kFileListName, list, kListTempSuffix, FileRetryTimeoutMs);
  } catch (const Exception& error) {
    fail(ErrorSaid(error));
  }
  KeepUserListCopy(run_.LocalDir, list);
  return SHA1ToHex(SHA1OfBuffer(list));
}

void TFileSinchronizer::FetchFileListConditionally(const std::string& listURL, TFileHashList& remote) {
  // Validators and the list they came with are believed only from the user's
  // own state folder (update/listvalidators.h, update/listcopy.h); the client
  // folder's SHA1SUMS is never read back. The server is asked "changed
  // since?" only when the user's copy is the list the validators came with,
  // from this very URL, and reads whole; otherwise the list is fetched as
  // before, with the cache-busting parameter. The copy is read once: what is
  // checked below is what is used.
  const std::string validatorsPath = ListValidatorsPath(run_.LocalDir);
  const std::string source = ListSourceOf(listURL);
  TListValidators validators = validatorsPath.empty() ? TListValidators() : ReadListValidators(validatorsPath);
  std::string kept;
  TFileHashList local;
  if (!validators.Empty()) {
    if (validators.Source != source || !ReadWholeFile(UserListCopyPath(run_.LocalDir), kMaxFileListBytes, kept) ||
        SHA1ToHex(SHA1OfBuffer(kept)) != validators.ListDigest) {
      validators = TListValidators();
    } else {
      const THashListEnd end = ReadFileHashListText(kept, local).End;
      if (local.empty() || (end != THashListEnd::Complete && end != THashListEnd::TrailingEmptyLines))
        validators = TListValidators();
    }
  }
  std::string taken = FetchFileList(validators.Empty() ? AddNoCacheParameter(listURL) : listURL,
                                    ListRequestHeaders(validators), remote);
  if (downloader_->NotModified()) {
    bool reusable = true;
    // With a publisher's key the copy is trusted again only under the current
    // signature: validators a server cannot tell apart may match a list
    // replaced since.
    if (!UpdatePublicKey.empty()) {
      try {
        CheckListSignatureByKeys(kept);
      } catch (const EListSignatureError&) {
        // A copy that fails the current signature is not the current list: the
        // server's list decides, fetched without conditions; its own faults
        // are reported.
        reusable = false;
      }
    }
    if (reusable) {
      CheckListEntries(local);
      run_.ListBytes = kept;
      run_.ListInPlace = true;
      if (StageOnly) {
        remote = std::move(local);
        return;
      }
      // The client and earlier launchers read the client folder's list: it is
      // put back when anyone changed it.
      std::string shared;
      if (!ReadWholeFile(JoinPath(run_.LocalDir, kFileListName), kMaxFileListBytes, shared) || shared != kept) {
        try {
          WriteWholeFile(run_.Top, kFileListName, kept, kListTempSuffix, FileRetryTimeoutMs);
        } catch (const Exception& error) {
          RefuseList(ErrorSaid(error));
        }
      }
      remote = std::move(local);
      return;
    }
    taken = FetchFileList(AddNoCacheParameter(listURL), ListRequestHeaders(TListValidators()), remote);
  }
  // Only validators the answer proves strong are kept (update/listvalidators.h);
  // failing to keep them only costs a full list at the next start. They go
  // with the user's copy of the list, which a staging ahead leaves alone.
  if (validatorsPath.empty() || StageOnly) return;
  try {
    TListValidators fresh = ValidatorsOfAnswer(run_.ListAnswerHeaders);
    if (fresh.Empty()) {
      DeleteQuietly(validatorsPath);
    } else {
      fresh.ListDigest = taken;
      fresh.Source = source;
      WriteListValidators(validatorsPath, fresh);
    }
  } catch (const Exception&) {
    DeleteQuietly(validatorsPath);
  }
}

bool TFileSinchronizer::TakeStagedList(TFileHashList& remote) {
  TStagedRelease staged;
  if (!ReadStagedRelease(run_.LocalDir, staged) || !staged.Complete) return false;
  TFileHashList listed;
  const THashListEnd end = ReadFileHashListText(staged.List, listed).End;
  if (listed.empty() || (end != THashListEnd::Complete && end != THashListEnd::TrailingEmptyLines)) return false;
  // Read from the user's own state, verified when it was staged; it becomes
  // the list in place as a list from the server would, the user's copy
  // first of all: a placement cut off is finished for that copy.
  CheckListEntries(listed);
  try {
    if (!UpdatePublicKey.empty()) RememberListRelease(run_.LocalDir, staged.Release);
    WriteWholeFile(run_.Top, kFileListName, staged.List, kListTempSuffix, FileRetryTimeoutMs);
  } catch (const Exception& error) {
    RefuseList(ErrorSaid(error));
  }
  KeepUserListCopy(run_.LocalDir, staged.List);
  const std::string validatorsPath = ListValidatorsPath(run_.LocalDir);
  if (!validatorsPath.empty()) DeleteQuietly(validatorsPath);
  run_.ListBytes = staged.List;
  run_.ListRelease = staged.Release;
  remote = std::move(listed);
  return true;
}

bool TFileSinchronizer::FetchListCompanion(const std::string& name, const std::string& signatureName, std::string& text,
                                           std::string& failure) {
  try {
    // Like a list fetched without validators: fresh from the server, bounded.
    const TListRequestSettings settings(*downloader_, ListRequestHeaders(TListValidators()));
    text = downloader_->DownloadToString(AddNoCacheParameter(run_.BaseURL + "/" + name));
  } catch (const Exception& error) {
    failure = ErrorText(error);
    return false;
  }
  if (UpdatePublicKey.empty()) return true;
  // Signed by the publisher, for this very list: what a file of another
  // publication says of its files is not about these.
  try {
    std::string signature;
    {
      const TDownloadSizeLimit limit(*downloader_, kMaxListSignatureBytes);
      signature = downloader_->DownloadToString(AddNoCacheParameter(run_.BaseURL + "/" + signatureName));
    }
    const std::uint64_t release = VerifyListSignature(text, signature, ParseMinisignPublicKey(run_.ListKey));
    if (release == run_.ListRelease) return true;
    failure = signatureName + " é da publicação " + std::to_string(release) + ", a lista da " +
              std::to_string(run_.ListRelease);
  } catch (const Exception& error) {
    failure = signatureName + ": " + ErrorText(error);
  }
  return false;
}

void TFileSinchronizer::LoadDeltaIndex() {
  if (run_.DeltaIndexTried) return;
  run_.DeltaIndexTried = true;
  run_.Deltas.clear();
  std::string text, failure;
  if (FetchListCompanion(kDeltaIndexName, kDeltaIndexSignatureName, text, failure) &&
      !ReadDeltaIndexText(text, run_.Deltas))
    failure = std::string(kDeltaIndexName) + " ilegível";
  if (failure.empty()) return;
  run_.Deltas.clear();
  DoProgress(spatchindexnotused + failure, lastProgress_);
}

void TFileSinchronizer::LoadPublishedSizes() {
  if (run_.SizesTried) return;
  run_.SizesTried = true;
  run_.Sizes.Clear();
  // A release published before the lengths were has none: it is taken as
  // before, downloads kept from the volume's reserve instead.
  std::string text, failure;
  std::vector<TPublishedSize> sizes;
  if (FetchListCompanion(kPublishedSizesName, kPublishedSizesSignatureName, text, failure) &&
      !ReadPublishedSizesText(text, sizes))
    failure = std::string(kPublishedSizesName) + " ilegível";
  if (!failure.empty()) return DoProgress(spublishedsizesnotused + failure, lastProgress_);
  run_.Sizes.Assign(sizes);
}

std::optional<TLauncherRelease> TFileSinchronizer::NewerLauncher(const TBuildVersion& running, std::string& failure) {
  failure.clear();
  if (UpdatePublicKey.empty() || !run_.ListLauncherBuild || *run_.ListLauncherBuild <= running) return std::nullopt;
  std::string text;
  if (!FetchListCompanion(kLauncherReleaseName, kLauncherReleaseSignatureName, text, failure)) return std::nullopt;
  std::optional<TLauncherRelease> release = ReadLauncherReleaseText(text);
  if (!release) {
    failure = std::string(kLauncherReleaseName) + " ilegível";
  } else if (release->Build != *run_.ListLauncherBuild) {
    // Both are signed for this release: a publication that says two things is not believed.
    failure = std::string(kLauncherReleaseName) + " descreve a compilação " + BuildVersionText(release->Build) +
              ", a assinatura da lista a " + BuildVersionText(*run_.ListLauncherBuild);
    release.reset();
  }
  return release;
}

std::string TFileSinchronizer::PublishedURL(const std::string& path) const {
  return run_.BaseURL + "/" + EncodeURLPath(path);
}

}  // namespace kiv
