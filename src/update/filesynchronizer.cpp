// The synchroniser's orchestration: one call's course through its phases,
// the folder lock, progress forwarding, the launcher's own version check and
// the URL helpers. The phases themselves lie in synclistfetch.cpp,
// syncstaging.cpp, syncarchive.cpp and syncplacement.cpp.
#include "update/filesynchronizer.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <string_view>

#include "core/resources.h"
#include "platform/fileretry.h"
#include "platform/filewalk.h"
#include "platform/folderhandle.h"
#include "platform/oserror.h"
#include "platform/sleep.h"
#include "update/digestcache.h"
#include "update/foldercleanup.h"
#include "update/listcopy.h"
#include "update/listsignature.h"
#include "update/placementjournal.h"
#include "update/releaseplacement.h"
#include "update/stagedrelease.h"
#include "update/staging.h"
#include "update/syncsteps.h"
#include "update/wholefile.h"

namespace kiv {

using namespace syncsteps;

namespace {

constexpr char kVersionInfoName[] = "VERSAOINFO";
// Where launchers of earlier versions kept the list's validators. Neither read
// nor written (update/listvalidators.h), but left alone: such a launcher may
// still share the folder.
constexpr char kClientFolderValidatorsName[] = ".kivlistvalidators";
constexpr unsigned kLockPollMs = 250;
// How long a staging ahead tries the folder's lock before it gives way.
constexpr unsigned kStagingLockTryMs = 5000;

// Files of the synchroniser's own downloads are written through the client
// folder's handle for as long as it lives.
class TDownloadsWithin {
 public:
  TDownloadsWithin(THTTPDownloader& downloader, const TFolderHandle& top) : downloader_(downloader) {
    downloader_.Within = &top;
  }
  ~TDownloadsWithin() { downloader_.Within = nullptr; }
  TDownloadsWithin(const TDownloadsWithin&) = delete;
  TDownloadsWithin& operator=(const TDownloadsWithin&) = delete;

 private:
  THTTPDownloader& downloader_;
};

// Days from 1 January 1970 to a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The synchroniser's own files in the client folder: never listed, never
// deletion candidates.
std::vector<std::string> OwnFiles() {
  return {kFileListName, kClientFolderValidatorsName,  kListReleaseFileName,
          kLockFileName, kClaimFileName,       TPlacementJournal::kFileName,
          std::string(TStaging::kFolderName) + "/"};
}

}  // namespace

std::string AddNoCacheParameter(const std::string& URL) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const std::int64_t millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // One thread only: the shared buffer of localtime is safe here.
  const std::tm local = *std::localtime(&seconds);
  const std::int64_t days = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                          static_cast<unsigned>(local.tm_mday)) -
                            DaysFromCivil(1899, 12, 30);
  const std::int64_t stamp =
      ((days * 24 + local.tm_hour) * 60 + local.tm_min) * 60000 + std::int64_t{local.tm_sec} * 1000 + millis;
  return URL + (URL.find('?') != std::string::npos ? "&" : "?") + "i=" + std::to_string(stamp);
}

std::string AddDigestParameter(const std::string& URL, const TSHA1Digest& digest) {
  return URL + (URL.find('?') != std::string::npos ? "&" : "?") + "i=" + SHA1ToHex(digest);
}

TSHA1Digest ArchiveDigest(const TFileHashList& list, const std::string& archive) {
  TSHA1Context context;
  for (const TFileHash& entry : list) {
    if (entry.Archive != archive) continue;
    const std::string line = FormatFileHashLine(entry) + "\n";
    context.Update(line.data(), line.size());
  }
  return context.Final();
}

std::string EncodeURLPath(const std::string& path) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                      std::string_view("-._~/!$&'()*+,;=:@").find(c) != std::string_view::npos;
    if (keep) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kDigits[byte >> 4]);
      out.push_back(kDigits[byte & 15]);
    }
  }
  return out;
}

TFileSinchronizer::TFileSinchronizer() : downloader_(std::make_unique<THTTPDownloader>()) {}

TFileSinchronizer::~TFileSinchronizer() {
  // Whatever the callback reached may be gone by now.
  OnUpdateProgress = nullptr;
  FinishPlacement();
}

void TFileSinchronizer::DoProgress(const std::string& taskText, std::int32_t value) {
  if (!OnUpdateProgress) return;
  lastProgress_ = value;
  OnUpdateProgress(this, taskText, value);
}

void TFileSinchronizer::UseProxy(TProxyConfig& proxyConfig) {
  proxyConfig_ = &proxyConfig;
  // A host without a port is stored but not usable: the connection is direct.
  downloader_->Proxy = proxyConfig.HasProxy() ? proxyConfig : TProxySettings();
}

void TFileSinchronizer::ForwardStatus(TDownloadStatus status, const std::string& value) {
  if (status == TDownloadStatus::Iniciado) return;
  // A "not modified" answer brought no byte: the size of nothing would read
  // as an empty list.
  const bool unchanged = status == TDownloadStatus::Concluido && downloader_->NotModified();
  DoProgress(DownloadStatusName(status) + " - " + (unchanged ? std::string(slistunchanged) : value), lastProgress_);
}

void TFileSinchronizer::Synchronize(const std::string& BaseURL, const std::vector<std::string>& IgnoreFiles,
                                    const std::string& LocalDir, TProxyConfig& ProxyConfig,
                                    const std::string& UpgradeSourceDir) {
  // It holds the folder's lock.
  FinishPlacement();
  proxyConfig_ = &ProxyConfig;
  run_ = TSyncRun();
  run_.BaseURL = BaseURL;
  run_.LocalDir = LocalDir;
  run_.UpgradeSourceDir = UpgradeSourceDir;
  run_.IgnorePatterns = OwnFiles();
  run_.IgnorePatterns.insert(run_.IgnorePatterns.end(), IgnoreFiles.begin(), IgnoreFiles.end());

  DoProgress(screatingdirectories, kListPhase.Start);
  if (LocalDir.empty()) RaiseOSError(MessageOf(scannotcreatefolder, {""}), LastOSErrorCode() ? LastOSErrorCode() : 2);
  ForceDirectories(LocalDir);
  if (!UpgradeSourceDir.empty()) ForceDirectories(UpgradeSourceDir);
  // Opened once, refused when another user put a link in its place (or on
  // the way to it); from here on nothing in it is acted on by a name that
  // the system would resolve again.
  run_.Top = TFolderHandle::OpenTop(LocalDir);
  const TDownloadsWithin within(*downloader_, run_.Top);
  stageOutcome_ = TStageOutcome::NotNow;
  // Staging ahead never makes anyone wait: it is tried again later.
  std::unique_ptr<TFolderLock> lock =
      StageOnly ? TryLockForStaging() : LockFolder();
  if (!lock) return;
  const TStaging staging(run_.Top);
  run_.StagingDir = staging.FilesFolder();
  // Before anything else: the client may be started on this folder even
  // when the list cannot be had. A change cut off is the next start's to
  // finish: the client runs on the folder while staging ahead.
  if (StageOnly && run_.Top.KindOf(TPlacementJournal::kFileName) != TPathKind::None) return;
  if (!StageOnly) FinishCutPlacement();

  DoProgress(sdownloadingversionfiles, kListPhase.Start + 1);
  UseProxy(ProxyConfig);
  downloader_->OnStatus = [this](TDownloadStatus status, const std::string& value) { ForwardStatus(status, value); };
  TStagedRelease stagedAhead;
  const bool hadStaged = ReadStagedRelease(LocalDir, stagedAhead);
  try {
    FetchFileListConditionally(BaseURL + "/" + kFileListName, run_.Remote);
  } catch (const EDescriptorDownloadFailed&) {
    // Offline, a release staged whole is placed as its list was verified:
    // the server that published it cannot have withdrawn it as far as this
    // start can tell.
    if (StageOnly || !run_.ListUnreachable || !TakeStagedList(run_.Remote)) throw;
    DoProgress(sstagedlistoffline, kListPhase.Start + 1);
  }
  CheckListedNames(run_.Remote);
  if (StageOnly) {
    // "Not modified", or the very list the user's copy holds: the release in place.
    std::string inPlace;
    if (!run_.ListInPlace && ReadWholeFile(UserListCopyPath(LocalDir), kMaxFileListBytes, inPlace))
      run_.ListInPlace = inPlace == run_.ListBytes;
    if (run_.ListInPlace) {
      // The server's list is the release in place: whatever was staged ahead is of no use.
      if (hadStaged) ForgetStagedRelease(LocalDir);
      stageOutcome_ = TStageOutcome::InStep;
      return;
    }
    if (hadStaged && stagedAhead.Complete && stagedAhead.List == run_.ListBytes) {
      stageOutcome_ = TStageOutcome::AlreadyStaged;
      return;
    }
  }

  DoProgress(sloadingversionfiles, kListPhase.Start + 2);
  const TIgnoreList ignoreList(run_.IgnorePatterns);

  DoProgress(scomparinglocalfiles, kComparePhase.Start);
  // One walk serves the leftovers and the comparison: on a start that finds
  // the folder in step it is the only pass over the folder.
  std::vector<TFolderEntry> walked = ListBelow(run_.Top, TListing::Facts);
  if (!StageOnly)
    RemoveLeftovers(run_.Top, walked,
                    {kListTempSuffix, kVerifySuffix, THTTPDownloader::kDownloadTempSuffix, ".kivtemp"},
                    kExtractFolderPrefix);
  const std::string digestsPath = TDigestCache::FileFor(LocalDir);
  TDigestCache digests;
  digests.Load(digestsPath);
  TFileHashList unchanged, instantUpgrade, toDelete;
  std::vector<std::string> targets;
  // Until the placement begins, a failure leaves the client's files as they
  // were; what was staged goes with it, unless it was staged ahead: files
  // staged ahead (by this call or an earlier one, cut off or whole) stay for
  // the next try, which checks them against the list it takes, never
  // believing them.
  const bool reuseStaged = StageOnly || hadStaged;
  if (StageOnly) {
    TStagedRelease record;
    record.List = run_.ListBytes;
    record.Release = run_.ListRelease;
    RecordStagedRelease(LocalDir, record);
  }
  try {
    if (reuseStaged)
      staging.MakeReadyKeepingStaged();
    else
      staging.MakeEmpty();
    for (bool refetched = false;;) {
      // After a refetch the folder is walked again: the first walk is older than the new list.
      if (refetched) walked = ListBelow(run_.Top, TListing::Facts);
      CompareFileHashes(
          UpgradeSourceDir, LocalDir, walked, ignoreList, run_.Remote, unchanged, instantUpgrade, run_.ToDownload,
          toDelete, [this](const std::string& text, std::int32_t value) { DoProgress(text, kComparePhase.At(value)); },
          &digests);

      DoProgress(sfilestoheld + std::to_string(unchanged.size()), kComparePhase.End());
      DoProgress(sfilestoinstantaneousupgrade + std::to_string(instantUpgrade.size()), kComparePhase.End());
      DoProgress(sfilestodownload + std::to_string(run_.ToDownload.size()), kComparePhase.End());
      DoProgress(sfilestodelete + std::to_string(toDelete.size()), kComparePhase.End());

      targets = PrepareTargets(instantUpgrade);
      if (reuseStaged && !refetched && !run_.ToDownload.empty()) {
        DoProgress(scheckingstagedfiles, kDownloadPhase.Start);
        run_.Staged = ReuseStagedFiles(run_.Top, LocalDir, run_.ToDownload, run_.Durable);
      }
      try {
        if (!instantUpgrade.empty()) {
          DoProgress(scopyinginstantaneousupgradefiles, kCopyPhase.Start);
          CopyUpgradeFiles(instantUpgrade);
        }
        if (!run_.ToDownload.empty()) {
          DoProgress(sdownloadingapplicationfiles, kDownloadPhase.Start);
          DownloadFiles(run_.ToDownload);
        }
        break;
      } catch (const EFileVerificationFailed&) {
        // The list may have been replaced by a publication in progress after
        // it was fetched: one more, unconditional look before giving up.
        if (refetched) throw;
        refetched = true;
      }
      DoProgress(srefetchinglist, lastProgress_);
      RefetchFileList();
    }
  } catch (...) {
    if (!reuseStaged) staging.RemoveKeepingPartials();
    throw;
  }
  if (StageOnly) {
    // Nobody waits for a staging ahead: its files are read once more and made
    // durable now, so that placing them takes neither a read nor a flush.
    // The pause first is the digest cache's settling margin.
    for (auto waited = std::chrono::milliseconds(0); waited <= TDigestCache::kSettle;
         waited += std::chrono::milliseconds(kLockPollMs)) {
      const std::atomic<bool>* cancel = downloader_->HTTPSender().Cancel;
      if (cancel != nullptr && cancel->load()) throw ETransferCancelled(MessageOf(sstagingcancelled));
      SleepMs(kLockPollMs);
    }
    RememberStagedFiles(run_.Top, LocalDir, run_.ToDownload);
    TStagedRelease record;
    record.List = run_.ListBytes;
    record.Release = run_.ListRelease;
    record.Complete = true;
    if (RecordStagedRelease(LocalDir, record)) stageOutcome_ = TStageOutcome::Staged;
    DoProgress("", kDone);
    return;
  }
  run_.Changed = run_.Changed || !instantUpgrade.empty() || !run_.ToDownload.empty() || !toDelete.empty();
  bool placed = false;
  try {
    placed = PlaceStagedFiles(instantUpgrade, targets, toDelete);
  } catch (const EPlacementRolledBack&) {
    // The rollback put the staged files back: a release staged ahead is
    // placed at the next try without fetching it again.
    try {
      if (reuseStaged)
        staging.MakeReadyKeepingStaged();
      else
        staging.Remove();
    } catch (const EOSError&) {
    }
    throw;
  }
  if (placed) {
    tail_->Lock = std::move(lock);
    tail_->Top = std::move(run_.Top);
    tail_->LocalDir = LocalDir;
    tail_->ToDelete = std::move(toDelete);
    tail_->IgnorePatterns = run_.IgnorePatterns;
    tail_->Digests = std::move(digests);
    tail_->DigestsPath = digestsPath;
    tail_->HadStaged = hadStaged;
    if (!FinishPlacementLater) FinishPlacement();
    return;
  }
  staging.Remove();
  if (hadStaged) ForgetStagedRelease(LocalDir);
  SaveDigestCache(digests, digestsPath);
  DoProgress("", kDone);
}

std::unique_ptr<TFolderLock> TFileSinchronizer::LockFolder() {
  // Two launchers (of two users, or one user's two sessions) must not stage,
  // place or delete in one folder at once, nor clear each other's temporary
  // files. The second waits with a message: going on without updating could
  // start the client while the first one swaps its files.
  const std::string lockFile = JoinPath(run_.LocalDir, kLockFileName);
  std::unique_ptr<TFolderLock> lock = TFolderLock::TryAcquire(lockFile);
  if (lock) return lock;
  DoProgress(swaitingforotherupdate, lastProgress_);
  // Held while waiting: a staging ahead (of the client running, which may
  // take hours at its rate) sees it and gives the folder up at once.
  const std::string claimFile = JoinPath(run_.LocalDir, kClaimFileName);
  std::unique_ptr<TFolderLock> claim;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FolderLockWaitMs);
  for (;;) {
    // The staging's own look at the claim holds it for a moment: tried again.
    if (!claim) claim = TFolderLock::TryAcquire(claimFile);
    SleepMs(kLockPollMs);
    lock = TFolderLock::TryAcquire(lockFile);
    if (lock) return lock;
    if (std::chrono::steady_clock::now() >= deadline) throw EFolderBusy(MessageOf(sfolderbusy, {run_.LocalDir}));
    DoProgress("", lastProgress_);  // the window stays responsive while it waits
  }
}

// A staging ahead gives way to an update that holds the folder, and tries
// again at its next interval. It tries for a few seconds first: the update
// that ran just before it, beside the client's start, has let the lock go, but
// a program being started at that moment still holds its copy of the lock
// until it runs (a new POSIX process has its parent's open files until its
// exec), and a scanner may be reading the lock file.
std::unique_ptr<TFolderLock> TFileSinchronizer::TryLockForStaging() {
  const std::string lockFile = JoinPath(run_.LocalDir, kLockFileName);
  const std::atomic<bool>* cancel = downloader_->HTTPSender().Cancel;
  TRetryPauses pauses(kStagingLockTryMs);
  for (;;) {
    std::unique_ptr<TFolderLock> lock = TFolderLock::TryAcquire(lockFile);
    if (lock || (cancel != nullptr && cancel->load()) || !pauses.Wait()) return lock;
  }
}

bool TFileSinchronizer::Claimed(const std::string& localDir) {
  const std::string claimFile = JoinPath(localDir, kClaimFileName);
  // Looked at without making it: nothing in the folder changes while the client runs.
  if (PathKind(claimFile) == TPathKind::None) return false;
  try {
    return TFolderLock::TryAcquire(claimFile) == nullptr;
  } catch (const Exception&) {
    return false;
  }
}

bool TFileSinchronizer::IsLauncherUpToDate(const std::string& Folder, const std::string& BaseURL,
                                           TProxyConfig& ProxyConfig) {
  UseProxy(ProxyConfig);
  const std::string path = JoinPath(Folder, kVersionInfoName);
  downloader_->Download(AddNoCacheParameter(BaseURL + "/" + kVersionInfoName), path);
  bool current = false;
  try {
    current = IsLauncherVersionCurrent(path);
  } catch (...) {
    DeleteQuietly(path);
    throw;
  }
  DeleteQuietly(path);
  return current;
}

}  // namespace kiv
