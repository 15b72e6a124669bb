#include "update/filesynchronizer.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/embeddedunzipper.h"
#include "core/resources.h"
#include "platform/fileops.h"
#include "platform/fileretry.h"
#include "platform/filestream.h"
#include "platform/filewalk.h"
#include "platform/folderhandle.h"
#include "platform/freespace.h"
#include "platform/nativepath.h"
#include "platform/oserror.h"
#include "platform/paths.h"
#include "platform/sleep.h"
#include "platform/uniquefile.h"
#include "update/byteprogress.h"
#include "update/deltapatch.h"
#include "update/digestcache.h"
#include "update/foldercleanup.h"
#include "update/listcopy.h"
#include "update/listsignature.h"
#include "update/listvalidators.h"
#include "update/paralleldownloads.h"
#include "update/partialdownloads.h"
#include "update/placementjournal.h"
#include "update/releaseplacement.h"
#include "update/publishedsizes.h"
#include "update/staging.h"
#include "update/wholefile.h"

namespace kiv {

namespace {

constexpr char kFileListName[] = "SHA1SUMS";
constexpr char kVersionInfoName[] = "VERSAOINFO";
// Temporary names: a crash leaves only files that the next deletion scan
// removes (they are neither listed nor ignored).
constexpr char kListTempSuffix[] = ".kivlist";
constexpr char kVerifySuffix[] = ".kivverify";
constexpr char kExtractFolderPrefix[] = ".kivextract-";
// Held for the length of a synchronisation (platform/folderlock.h).
constexpr char kLockFileName[] = ".kivlock";
// Where launchers of earlier versions kept the list's validators. Neither read
// nor written (update/listvalidators.h), but left alone: such a launcher may
// still share the folder.
constexpr char kClientFolderValidatorsName[] = ".kivlistvalidators";
constexpr unsigned kLockPollMs = 250;

// Where each phase of a synchronisation lies on the overall scale of 0 to 100
// that OnUpdateProgress reports; a phase maps its own 0..100 into its range.
struct TProgressRange {
  std::int32_t Start;
  std::int32_t Span;
  constexpr std::int32_t At(std::int64_t percent) const {
    return static_cast<std::int32_t>(percent * Span / 100 + Start);
  }
  constexpr std::int32_t End() const { return Start + Span; }
};
// Preparing the folders, fetching the list, reading it: one step each.
constexpr TProgressRange kListPhase{0, 3};
constexpr TProgressRange kComparePhase{kListPhase.End(), 22};
constexpr TProgressRange kCopyPhase{kComparePhase.End(), 25};
constexpr TProgressRange kDownloadPhase{kCopyPhase.End(), 25};
constexpr TProgressRange kDeletePhase{kDownloadPhase.End(), 25};
constexpr std::int32_t kDone = kDeletePhase.End();
static_assert(kDone == 100);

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

// Hands the length each answer announces to `check` before its body is
// written, and the growth of an encoded answer's decoded body as it arrives
// (THTTPDownloader::OnDecodedGrowth), for as long as it lives; the
// downloader's header monitor before it still runs first.
class TAnnouncedLengthCheck {
 public:
  TAnnouncedLengthCheck(THTTPDownloader& downloader, std::function<void(std::int64_t)> check)
      : downloader_(downloader), previous_(downloader.OnHeader), previousGrowth_(downloader.OnDecodedGrowth) {
    downloader_.OnDecodedGrowth = check;
    downloader_.OnHeader = [this, check = std::move(check)](const std::vector<std::string>& headers) {
      if (previous_) previous_(headers);
      check(AnnouncedBodyLength(downloader_.HTTPSender().ResultCode(), headers));
    };
  }
  ~TAnnouncedLengthCheck() {
    downloader_.OnHeader = std::move(previous_);
    downloader_.OnDecodedGrowth = std::move(previousGrowth_);
  }
  TAnnouncedLengthCheck(const TAnnouncedLengthCheck&) = delete;
  TAnnouncedLengthCheck& operator=(const TAnnouncedLengthCheck&) = delete;

 private:
  THTTPDownloader& downloader_;
  THeaderMonitor previous_;
  std::function<void(std::int64_t)> previousGrowth_;
};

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

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsKivZip(const std::string& name) { return EndsWith(name, "kivzip"); }

std::string RandomHex() {
  std::random_device device;
  std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^ device() ^
                            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  std::uint64_t value = generator();
  for (int i = 0; i < 12; ++i, value >>= 4) text.push_back(kDigits[value & 15]);
  return text;
}

std::string JoinRelative(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// Days from 1 January 1970 to a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void RaiseMismatch(const std::string& name, const TSHA1Digest& expected, const TSHA1Digest& actual) {
  throw EFileVerificationFailed("O arquivo \"" + name +
                                "\" recebido do servidor não confere com a lista de arquivos: SHA-1 esperado " +
                                SHA1ToHex(expected) + ", obtido " + SHA1ToHex(actual));
}

[[noreturn]] void RaiseLengthMismatch(const std::string& name, std::int64_t received, std::int64_t published) {
  if (received > published) throw LongerThanPublished(name, published);
  throw ShorterThanPublished(name, received, published);
}

// Raises a download's error; a stop at the file's published length (none:
// -1) as the length's fault.
[[noreturn]] void RaiseDownloadError(const std::exception_ptr& error, const std::string& name, std::int64_t published) {
  try {
    std::rethrow_exception(error);
  } catch (const EDownloadTooLarge&) {
    if (published < 0) throw;
    throw LongerThanPublished(name, published);
  }
}

// Hands the body bytes of each download to `show` as they arrive, for as
// long as it lives.
class TByteProgressWhile {
 public:
  TByteProgressWhile(THTTPDownloader& downloader, std::function<void(std::int64_t body)> show)
      : downloader_(downloader), previous_(downloader.OnProgress) {
    downloader_.OnProgress = [this, show = std::move(show)](const std::string& event, std::int64_t current,
                                                            std::int64_t max) {
      if (previous_) previous_(event, current, max);
      show(downloader_.BodyBytes());
    };
  }
  ~TByteProgressWhile() { downloader_.OnProgress = std::move(previous_); }
  TByteProgressWhile(const TByteProgressWhile&) = delete;
  TByteProgressWhile& operator=(const TByteProgressWhile&) = delete;

 private:
  THTTPDownloader& downloader_;
  TProgressMonitor previous_;
};

void DeleteQuietly(const std::string& path) {
  unsigned long code = 0;
  TryDeleteFile(path, code);
}

[[noreturn]] void RefuseList(const std::string& reason) {
  throw EDescriptorDownloadFailed(FormatStr(sdownloaddescriptorfailed, reason));
}

// What every list must pass before anything is done by it, whether it just
// came from the server or is the user's copy reused on "not modified".
void CheckListEntries(const TFileHashList& list) {
  for (const TFileHash& entry : list) {
    CheckSafeRelativePath(entry.FileName, "arquivo listado");
    if (!entry.Archive.empty()) CheckSafeRelativePath(entry.Archive, "arquivo compactado listado");
  }
  for (const TFileHash& entry : list) {
    // A name Windows would store under another name (or as a device) would be
    // deleted and downloaded again on every start.
    for (const std::string* name : {&entry.FileName, &entry.Archive}) {
      const std::string reason = WindowsNameReason(*name);
      if (!reason.empty()) RefuseList(FormatStr(sunwritablelistedname, "\"" + *name + "\": " + reason));
    }
    // Only a .kivzip is unpacked and its files checked one by one: a file said
    // to travel in anything else would never arrive.
    if (!entry.Archive.empty() && !IsKivZip(entry.Archive))
      RefuseList("Lista de arquivos recusada: o arquivo compactado \"" + entry.Archive + "\" que traz \"" +
                 entry.FileName + "\" não é um arquivo .kivzip; o launcher só descompacta arquivos .kivzip");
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

// Windows stores a name with every folder and file name's trailing dots and
// blanks removed ("a.txt." and "a.txt " as "a.txt").
std::string WindowsStoredName(const std::string& path) {
  std::string stored;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find_first_of("/\\", start);
    std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!segment.empty() && (segment.back() == '.' || segment.back() == ' ')) segment.pop_back();
    stored += segment;
    if (end == std::string::npos) return stored;
    stored += '/';
    start = end + 1;
  }
}

// The synchroniser's own files in the client folder: never listed, never
// deletion candidates.
std::vector<std::string> OwnFiles() {
  return {kFileListName, kClientFolderValidatorsName,  kListReleaseFileName,
          kLockFileName, TPlacementJournal::kFileName, std::string(TStaging::kFolderName) + "/"};
}

// After a successful synchronisation: what the comparison found unchanged.
// Downloaded files are left out: their facts, read now, could be those of
// content another user wrote after the download was checked; they are hashed
// once at the next start. Copies from the upgrade source are not checked
// after copying either. A cache that cannot be written only costs a full hash
// at the next start.
void SaveDigestCache(const TDigestCache& digests, const std::string& cachePath) {
  try {
    digests.Save(cachePath);
  } catch (const Exception&) {
  }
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

TFileSinchronizer::~TFileSinchronizer() = default;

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
  proxyConfig_ = &ProxyConfig;
  run_ = TSyncRun();
  run_.BaseURL = BaseURL;
  run_.LocalDir = LocalDir;
  run_.UpgradeSourceDir = UpgradeSourceDir;
  run_.IgnorePatterns = OwnFiles();
  run_.IgnorePatterns.insert(run_.IgnorePatterns.end(), IgnoreFiles.begin(), IgnoreFiles.end());

  DoProgress(screatingdirectories, kListPhase.Start);
  if (LocalDir.empty()) RaiseOSError("Cannot create the folder \"\"", LastOSErrorCode() ? LastOSErrorCode() : 2);
  ForceDirectories(LocalDir);
  if (!UpgradeSourceDir.empty()) ForceDirectories(UpgradeSourceDir);
  // Opened once, refused when another user put a link in its place (or on
  // the way to it); from here on nothing in it is acted on by a name that
  // the system would resolve again.
  run_.Top = TFolderHandle::OpenTop(LocalDir);
  const TDownloadsWithin within(*downloader_, run_.Top);
  const std::unique_ptr<TFolderLock> lock = LockFolder();
  const TStaging staging(run_.Top);
  run_.StagingDir = staging.FilesFolder();
  // Before anything else: the client may be started on this folder even
  // when the list cannot be had.
  FinishCutPlacement();

  DoProgress(sdownloadingversionfiles, kListPhase.Start + 1);
  UseProxy(ProxyConfig);
  downloader_->OnStatus = [this](TDownloadStatus status, const std::string& value) { ForwardStatus(status, value); };
  FetchFileListConditionally(BaseURL + "/" + kFileListName, run_.Remote);
  CheckListedNames(run_.Remote);

  DoProgress(sloadingversionfiles, kListPhase.Start + 2);
  const TIgnoreList ignoreList(run_.IgnorePatterns);

  DoProgress(scomparinglocalfiles, kComparePhase.Start);
  // One walk serves the leftovers and the comparison: on a start that finds
  // the folder in step it is the only pass over the folder.
  std::vector<TFolderEntry> walked = ListBelow(run_.Top, TListing::Facts);
  RemoveLeftovers(run_.Top, walked, {kListTempSuffix, kVerifySuffix, THTTPDownloader::kDownloadTempSuffix, ".kivtemp"},
                  kExtractFolderPrefix);
  const std::string digestsPath = TDigestCache::FileFor(LocalDir);
  TDigestCache digests;
  digests.Load(digestsPath);
  TFileHashList unchanged, instantUpgrade, toDelete;
  std::vector<std::string> targets;
  // Until the placement begins, a failure leaves the client's files as they
  // were; what was staged goes with it.
  try {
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
    staging.RemoveKeepingPartials();
    throw;
  }
  run_.Changed = run_.Changed || !instantUpgrade.empty() || !run_.ToDownload.empty() || !toDelete.empty();
  try {
    PlaceStagedFiles(instantUpgrade, targets, toDelete, ignoreList);
  } catch (const EPlacementRolledBack&) {
    staging.Remove();
    throw;
  }
  staging.Remove();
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FolderLockWaitMs);
  for (;;) {
    SleepMs(kLockPollMs);
    lock = TFolderLock::TryAcquire(lockFile);
    if (lock) return lock;
    if (std::chrono::steady_clock::now() >= deadline) throw EFolderBusy(FormatStr(sfolderbusy, run_.LocalDir));
    DoProgress("", lastProgress_);  // the window stays responsive while it waits
  }
}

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

void TFileSinchronizer::CheckListedNames(const TFileHashList& remote) {
  // Two entries of one file would be staged and placed over each other, and
  // which one wins would depend on timing.
  std::unordered_set<std::string> seen;
  const std::string reserved[] = {FileNameKey(TStaging::kFolderName), FileNameKey(TPlacementJournal::kFileName),
                                  FileNameKey(kLockFileName)};
  for (const TFileHash& entry : remote) {
    const std::string key = FileNameKey(entry.FileName);
    if (!seen.insert(key).second)
      throw EDescriptorDownloadFailed(
          FormatStr(sdownloaddescriptorfailed, FormatStr(sduplicatelistedname, "\"" + entry.FileName + "\"")));
    const std::string top = key.substr(0, key.find('/'));
    if (std::find(std::begin(reserved), std::end(reserved), top) != std::end(reserved))
      throw EDescriptorDownloadFailed(FormatStr(
          sdownloaddescriptorfailed, "Lista de arquivos recusada: o nome \"" + entry.FileName + "\" é do launcher"));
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

std::vector<std::string> TFileSinchronizer::PrepareTargets(const TFileHashList& instantUpgrade) {
  // Every place a file goes, checked before the first is written.
  std::vector<std::string> targets;
  for (const TFileHashList* list : {&instantUpgrade, static_cast<const TFileHashList*>(&run_.ToDownload)})
    for (const TFileHash& entry : *list) {
      targets.push_back(entry.FileName);
      if (!entry.Archive.empty()) targets.push_back(entry.Archive);
    }
  for (const std::string& target : targets) CheckWriteTarget(run_.LocalDir, target);
  return targets;
}

void TFileSinchronizer::PlaceStagedFiles(const TFileHashList& instantUpgrade, const std::vector<std::string>& targets,
                                         const TFileHashList& toDelete, const TIgnoreList& ignoreList) {
  // What this call staged, in the list's order.
  TPlacementPlan plan;
  for (const TFileHashList* list : {&instantUpgrade, static_cast<const TFileHashList*>(&run_.ToDownload)})
    for (const TFileHash& entry : *list) {
      const auto staged = run_.Staged.find(FileNameKey(entry.FileName));
      if (staged != run_.Staged.end() && staged->second.Digest == entry.Digest) plan.Place.push_back(staged->second);
    }
  if (plan.Place.empty() && toDelete.empty()) return;
  // Whether anything in the way must stay is known before the change begins,
  // so that a refusal leaves the release as it was.
  CheckTheWay(run_.Top, targets, toDelete);
  // The files of the release before that go, and those the new one replaces,
  // are moved aside, not deleted, until the new release is placed whole.
  std::unordered_set<std::string> aside;
  for (const TFileHash& entry : toDelete)
    if (aside.insert(FileNameKey(entry.FileName)).second) plan.Aside.push_back(entry.FileName);
  for (const TFileHash& entry : plan.Place)
    if (KindBelow(run_.Top, entry.FileName) == TPathKind::File && aside.insert(FileNameKey(entry.FileName)).second)
      plan.Aside.push_back(entry.FileName);
  DoProgress(splacingfiles, kDownloadPhase.End());
  PlaceRelease(run_.Top, plan, FileRetryTimeoutMs, [this] { DoProgress("", lastProgress_); });
  plan.Done = true;

  // The new release is whole: what was moved aside may go.
  if (!toDelete.empty()) DoProgress(sdeletingunusedapplicationfiles, kDeletePhase.Start);
  const std::int64_t n = static_cast<std::int64_t>(toDelete.size());
  // A deletion that fails is not reported and does not stop the phase: the
  // next synchronisation empties the staging folder again.
  DiscardAside(run_.Top, plan, FileRetryTimeoutMs, [&](std::size_t index, bool done) {
    const std::int64_t i = static_cast<std::int64_t>(index);
    if (i >= n) return;
    // The names come from the folder: shown as the system writes paths.
    const std::string shown = ToNativeSlashes(plan.Aside[index]);
    if (!done)
      DoProgress(sdeletingfile + shown, kDeletePhase.At(i * 100 / n));
    else
      DoProgress(sfiledeleted + shown, kDeletePhase.At((i + 1) * 100 / n));
  });
  RemoveEmptiedFolders(run_.Top, toDelete, ignoreList);
}

std::string TFileSinchronizer::StagedPath(const std::string& relative) const {
  return JoinPath(run_.StagingDir, relative);
}

void TFileSinchronizer::CheckRoomForStaging(std::int64_t bytes) const {
  if (bytes > 0) CheckRoomFor(run_.StagingDir, static_cast<std::uint64_t>(bytes));
}

void TFileSinchronizer::CheckRoomForAnswer(std::int64_t bytes) const {
  // With every length published, their sum had room before the first
  // download, and no answer may pass its own.
  if (run_.LengthsPublished || bytes <= 0) return;
  // Without them nothing says where a body ends: whatever it is, the volume
  // keeps a reserve for the system and the user's other programs.
  std::uint64_t available = 0, total = 0;
  if (!VolumeSpaceOf(run_.StagingDir, available, total)) return;
  const std::uint64_t reserve = VolumeReserveBytes >= 0 ? static_cast<std::uint64_t>(VolumeReserveBytes)
                                                        : std::min<std::uint64_t>(kDefaultVolumeReserve, total / 10);
  const auto wanted = static_cast<std::uint64_t>(bytes);
  if (available >= wanted && available - wanted >= reserve) return;
  throw ENotEnoughSpace(FormatStr(FormatStr(FormatStr(sreservewouldbebreached, run_.StagingDir), ByteCountText(wanted)),
                                  ByteCountText(reserve)));
}

void TFileSinchronizer::CountDownloaded(std::int64_t bytes) {
  run_.BytesDone += bytes;
  if (run_.LengthsPublished)
    DoProgress(
        BytesDownloadedText(static_cast<std::uint64_t>(run_.BytesDone), static_cast<std::uint64_t>(run_.BytesTotal)),
        lastProgress_);
}

std::int64_t TFileSinchronizer::PublishedLengthOf(const std::string& name, const TFileHash* entry) const {
  return run_.Sizes.LengthOf(name, entry != nullptr ? entry->Digest : ArchiveDigest(run_.Remote, name));
}

std::string TFileSinchronizer::FetchFileList(const std::string& url, const std::vector<std::string>& requestHeaders,
                                             TFileHashList& remote) {
  auto fail = [](const std::string& reason) { RefuseList(reason); };
  // The list is taken in memory, at most kMaxFileListBytes of it: its
  // signature is checked and its lines are read from these very bytes, which
  // are then what the local SHA1SUMS holds.
  std::string list;
  try {
    const TListRequestSettings settings(*downloader_, requestHeaders);
    list = downloader_->DownloadToString(url);
  } catch (const Exception& error) {
    fail(ErrorText(error));
  } catch (const std::exception& error) {
    fail(std::string("Exception ") + error.what());
  }
  if (downloader_->NotModified()) return std::string();  // the local list stands (FetchFileListConditionally)
  // Kept before the signature's request replaces the client's last answer.
  run_.ListAnswerHeaders = downloader_->HTTPSender().Headers();

  std::uint64_t release = 0;
  if (!UpdatePublicKey.empty()) {
    try {
      release = CheckListSignature(*downloader_, AddNoCacheParameter(run_.BaseURL + "/" + kListSignatureName), list,
                                   UpdatePublicKey, run_.LocalDir);
      run_.ListRelease = release;
    } catch (const EListSignatureError& error) {
      fail(error.Message());
    }
  }

  // Read to its end before it replaces anything: a page from a captive portal
  // or a list cut short must not decide which local files are deleted.
  const THashListReading reading = ReadFileHashListText(list, remote);
  switch (reading.End) {
    case THashListEnd::Complete:
    case THashListEnd::TrailingEmptyLines:
      break;
    case THashListEnd::Malformed:
      fail("Lista de arquivos malformada: a linha " + std::to_string(reading.FailedLine) +
           " não é uma linha de SHA-1 e caminho");
      break;
    case THashListEnd::Unreadable:
      fail("Lista de arquivos ilegível");
      break;
  }
  if (remote.empty()) fail("Lista de arquivos malformada: nenhum arquivo listado");
  CheckListEntries(remote);
  try {
    if (!UpdatePublicKey.empty()) RememberListRelease(run_.LocalDir, release);
    WriteWholeFile(run_.Top, kFileListName, list, kListTempSuffix, FileRetryTimeoutMs);
  } catch (const Exception& error) {
    fail(ErrorText(error));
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
        run_.ListRelease =
            CheckListSignature(*downloader_, AddNoCacheParameter(run_.BaseURL + "/" + kListSignatureName), kept,
                               UpdatePublicKey, run_.LocalDir);
      } catch (const EListSignatureError&) {
        // A copy that fails the current signature is not the current list: the
        // server's list decides, fetched without conditions; its own faults
        // are reported.
        reusable = false;
      }
    }
    if (reusable) {
      CheckListEntries(local);
      // The client and earlier launchers read the client folder's list: it is
      // put back when anyone changed it.
      std::string shared;
      if (!ReadWholeFile(JoinPath(run_.LocalDir, kFileListName), kMaxFileListBytes, shared) || shared != kept) {
        try {
          WriteWholeFile(run_.Top, kFileListName, kept, kListTempSuffix, FileRetryTimeoutMs);
        } catch (const Exception& error) {
          RefuseList(ErrorText(error));
        }
      }
      remote = std::move(local);
      return;
    }
    taken = FetchFileList(AddNoCacheParameter(listURL), ListRequestHeaders(TListValidators()), remote);
  }
  // Only validators the answer proves strong are kept (update/listvalidators.h);
  // failing to keep them only costs a full list at the next start.
  if (validatorsPath.empty()) return;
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

void TFileSinchronizer::CopyUpgradeFiles(const TFileHashList& files) {
  const std::int64_t n = static_cast<std::int64_t>(files.size());
  for (std::int64_t i = 0; i < n; ++i) {
    const TFileHash& entry = files[static_cast<std::size_t>(i)];
    const std::string& path = entry.FileName;
    DoProgress(scopyingfile + path, kCopyPhase.At(i * 100 / n));
    // A failed copy is not reported and does not stop the phase; the file is
    // then not placed.
    if (CopyIntoStaging(JoinPath(run_.UpgradeSourceDir, path), path)) run_.Staged[FileNameKey(path)] = entry;
    DoProgress(sfilecopied + path, kCopyPhase.At((i + 1) * 100 / n));
  }
}

bool TFileSinchronizer::CopyIntoStaging(const std::string& source, const std::string& relative) {
  // Under a name of its own, created exclusively in the staging folder held
  // open, then renamed in that same folder.
  const std::string staged = TStaging::RelativeOf(relative);
  const std::size_t slash = staged.rfind('/');
  const std::string leaf = staged.substr(slash + 1);
  const std::string temporary = leaf + "." + RandomNamePart() + kVerifySuffix;
  try {
    const TFolderHandle folder = run_.Top.MakeFolders(staged.substr(0, slash));
    std::unique_ptr<TFileStream> out = folder.CreateNew(temporary);
    try {
      TFileStream in(source, TFileStream::fmOpenRead);
      std::vector<char> block(std::size_t{1} << 20);
      for (std::size_t got; (got = in.Read(block.data(), block.size())) > 0;) out->Write(block.data(), got);
      out->Close();
      MoveReplacingRetrying(folder, temporary, folder, leaf, FileRetryTimeoutMs);
      return true;
    } catch (const Exception&) {
      out.reset();
      unsigned long code = 0;
      folder.TryDelete(temporary, code);
    }
  } catch (const Exception&) {
  }
  return false;
}

void TFileSinchronizer::DownloadFiles(const TFileHashList& files) {
  // Large files cut short by an earlier run go on where they stopped; those
  // of contents no longer listed are of no use. Without the partials'
  // folder every file comes whole.
  TFolderHandle partials;
  try {
    partials = TStaging(run_.Top).OpenPartials();
    std::set<TSHA1Digest> listed;
    for (const TFileHash& entry : run_.Remote) listed.insert(entry.Digest);
    TPartialDownloads::KeepOnly(partials, listed);
  } catch (const EOSError&) {
    partials = TFolderHandle();
  }
  const TDownloadPartials keep(*downloader_, partials.Valid() ? &partials : nullptr);
  // A file staged earlier in this call (before the list was fetched again)
  // with the digest the list gives now is not fetched again.
  const auto staged = [this](const TFileHash& entry) {
    const auto found = run_.Staged.find(FileNameKey(entry.FileName));
    return found != run_.Staged.end() && found->second.Digest == entry.Digest;
  };
  listaStrings archives;
  for (const TFileHash& entry : files)
    if (!entry.Archive.empty() && !staged(entry) &&
        std::find(archives.begin(), archives.end(), entry.Archive) == archives.end())
      archives.push_back(entry.Archive);
  // What the publication says each download weighs: with every length
  // given, the volume must hold their sum, checked once before the first
  // byte; each answer is then held to its own length.
  LoadPublishedSizes();
  run_.BytesTotal = 0;
  run_.BytesDone = 0;
  bool everyLength = true;
  std::size_t toFetch = 0;
  const auto weigh = [&](std::int64_t length) {
    ++toFetch;
    if (length < 0) everyLength = false;
    // Lengths of up to 18 digits each: their sum saturates instead of wrapping.
    const std::int64_t add = std::max<std::int64_t>(length, 0);
    run_.BytesTotal = add > std::numeric_limits<std::int64_t>::max() - run_.BytesTotal
                          ? std::numeric_limits<std::int64_t>::max()
                          : run_.BytesTotal + add;
  };
  for (const std::string& archive : archives) weigh(PublishedLengthOf(archive, nullptr));
  for (const TFileHash& entry : files)
    if (entry.Archive.empty() && !staged(entry)) weigh(PublishedLengthOf(entry.FileName, &entry));
  run_.LengthsPublished = everyLength && toFetch > 0 && !run_.Sizes.Empty();
  if (run_.LengthsPublished) {
    CheckRoomForStaging(run_.BytesTotal);
    DoProgress(BytesDownloadedText(0, static_cast<std::uint64_t>(run_.BytesTotal)), kDownloadPhase.Start);
  }

  const std::int64_t a = static_cast<std::int64_t>(archives.size());
  for (std::int64_t j = 0; j < a; ++j) DownloadFile(archives[static_cast<std::size_t>(j)], j, a, nullptr);
  // Single files other than archives travel several at a time; their outcomes
  // and texts are taken in the list's order, as if they came one by one.
  const std::int64_t n = static_cast<std::int64_t>(files.size());
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> job(files.size(), kNone);
  std::vector<std::int64_t> published(files.size(), -1);
  std::vector<TDownloadJob> jobs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TFileHash& entry = files[i];
    if (!entry.Archive.empty() || IsKivZip(entry.FileName) || staged(entry)) continue;
    CheckWriteTarget(run_.StagingDir, entry.FileName);
    published[i] = PublishedLengthOf(entry.FileName, &entry);
    // A changed file with a local copy may come as a patch to that copy.
    if (PathKind(JoinPath(run_.LocalDir, entry.FileName)) == TPathKind::File) {
      LoadDeltaIndex();
      if (!run_.Deltas.empty() &&
          StageByPatch(entry, kDownloadPhase.At(static_cast<std::int64_t>(i) * 100 / std::max<std::int64_t>(n, 1)))) {
        CountDownloaded(std::max<std::int64_t>(published[i], 0));
        continue;
      }
    }
    job[i] = jobs.size();
    // SizeLimit 0 is no limit: an empty file may take one byte, which its
    // digest then refuses.
    jobs.push_back(TDownloadJob{AddDigestParameter(run_.BaseURL + "/" + EncodeURLPath(entry.FileName), entry.Digest),
                                StagedPath(entry.FileName), entry.Digest,
                                published[i] >= 0 ? std::max<std::int64_t>(published[i], 1) : 0});
  }
  TParallelDownloads transfers(
      *downloader_, std::move(jobs), FileRetryTimeoutMs, TParallelDownloads::kMaxTransfers,
      [this](std::int64_t length) { CheckRoomForAnswer(length); },
      // The window stays responsive while it waits; not through a progress
      // report, whose count would then depend on the network's pace.
      [this] {
        if (OnWaiting) OnWaiting();
      });
  for (std::int64_t i = 0; i < n; ++i) {
    const TFileHash& entry = files[static_cast<std::size_t>(i)];
    if (!entry.Archive.empty()) continue;
    if (job[static_cast<std::size_t>(i)] == kNone) {
      // Staged by a patch above, or earlier in this call.
      if (IsKivZip(entry.FileName)) DownloadFile(entry.FileName, i, n, &entry);
      continue;
    }
    DoProgress(sdownloadingfile + entry.FileName, kDownloadPhase.At(i * 100 / n));
    const TDownloadOutcome& outcome = transfers.Wait(job[static_cast<std::size_t>(i)]);
    for (const auto& [status, value] : outcome.Events) ForwardStatus(status, value);
    const std::int64_t length = published[static_cast<std::size_t>(i)];
    if (outcome.Error) RaiseDownloadError(outcome.Error, entry.FileName, length);
    if (!outcome.Matched) {
      // A whole answer of another length is the server's fault, not a
      // publication in progress: the list is not fetched again for it.
      if (length >= 0 && outcome.Bytes != length) RaiseLengthMismatch(entry.FileName, outcome.Bytes, length);
      RaiseMismatch(entry.FileName, entry.Digest, outcome.Actual);
    }
    run_.Staged[FileNameKey(entry.FileName)] = entry;
    DoProgress(sfiledownloaded + entry.FileName, kDownloadPhase.At((i + 1) * 100 / n));
    CountDownloaded(length >= 0 ? length : outcome.Bytes);
  }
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
    const std::uint64_t release = VerifyListSignature(text, signature, ParseMinisignPublicKey(UpdatePublicKey));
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

bool TFileSinchronizer::StageByPatch(const TFileHash& entry, std::int32_t progress) {
  const std::string& name = entry.FileName;
  const auto notUsed = [&](const std::string& reason) {
    DoProgress(spatchnotused + name + " (" + reason + ")", progress);
    return false;
  };
  // The base is read once, into memory: what is hashed is what the patch is
  // applied to, whatever happens to the file meanwhile.
  std::string base;
  try {
    TFileStream file(JoinPath(run_.LocalDir, name), TFileStream::fmOpenRead);
    if (file.Size() > kMaxDeltaFileBytes)
      return notUsed("a cópia local passa do limite de " + ByteCountText(kMaxDeltaFileBytes) + " dos patches");
    base.resize(static_cast<std::size_t>(file.Size()));
    if (!base.empty()) file.ReadBuffer(base.data(), base.size());
  } catch (const Exception& error) {
    return notUsed("a cópia local não pôde ser lida: " + ErrorText(error));
  } catch (const std::bad_alloc&) {
    return notUsed("sem memória para a cópia local");
  }
  const TDeltaEntry* delta = FindDelta(run_.Deltas, entry.Digest, SHA1OfBuffer(base));
  if (delta == nullptr) return notUsed("nenhum patch parte da cópia local");
  if (delta->Size > kMaxDeltaFileBytes) return notUsed("patch maior que o limite");

  DoProgress(spatchingfile + name, progress);
  const std::string patchName = ".kivpatch-" + RandomHex();
  const std::string resultName = ".kivpatched-" + RandomHex();
  const std::string patchPath = StagedPath(patchName);
  const std::string resultPath = StagedPath(resultName);
  std::string failure;
  try {
    {
      const TDownloadSizeLimit limit(*downloader_, delta->Size);
      const TAnnouncedLengthCheck room(*downloader_, [this](std::int64_t length) { CheckRoomForStaging(length); });
      downloader_->Download(run_.BaseURL + "/" + EncodeURLPath(delta->Path), patchPath);
    }
    if (static_cast<std::int64_t>(FileSizeOf(patchPath)) != delta->Size)
      throw EDeltaPatchError("o patch não tem o tamanho do índice");
    const TSHA1Digest actual = ApplyDeltaPatch(base, patchPath, resultPath);
    if (actual != entry.Digest)
      throw EDeltaPatchError("o resultado não confere com a lista: SHA-1 esperado " + SHA1ToHex(entry.Digest) +
                             ", obtido " + SHA1ToHex(actual));
    MoveBelowReplacing(run_.Top, TStaging::RelativeOf(resultName), TStaging::RelativeOf(name), FileRetryTimeoutMs);
  } catch (const Exception& error) {
    failure = ErrorText(error);
  } catch (const std::bad_alloc&) {
    failure = "sem memória para aplicar o patch";
  }
  DeleteBelow(run_.Top, TStaging::RelativeOf(patchName), 0);
  DeleteBelow(run_.Top, TStaging::RelativeOf(resultName), 0);
  if (!failure.empty()) return notUsed(failure);
  run_.Staged[FileNameKey(name)] = entry;
  DoProgress(sfilepatched + name + " (" + std::to_string(delta->Size) + " bytes de patch)", progress);
  return true;
}

void TFileSinchronizer::DownloadFile(const std::string& name, std::int64_t index, std::int64_t count,
                                     const TFileHash* entry) {
  CheckWriteTarget(run_.LocalDir, name);
  CheckWriteTarget(run_.StagingDir, name);
  const std::string target = StagedPath(name);
  DoProgress(sdownloadingfile + name, kDownloadPhase.At(index * 100 / count));
  // One URL per content (a listed file's digest, an archive's lines), the
  // same for every client, so that a cache between may serve it.
  const std::string url = AddDigestParameter(run_.BaseURL + "/" + EncodeURLPath(name),
                                             entry != nullptr ? entry->Digest : ArchiveDigest(run_.Remote, name));
  const std::int64_t published = PublishedLengthOf(name, entry);
  const TDownloadSizeLimit limit(*downloader_, published >= 0 ? std::max<std::int64_t>(published, 1)
                                               : entry == nullptr || IsKivZip(name) ? kMaxArchiveBytes
                                                                                    : 0);
  // Each answer's announced length must fit before its body is written, and
  // so must the decoded body of an encoded answer as it grows.
  const TAnnouncedLengthCheck room(*downloader_, [this](std::int64_t length) { CheckRoomForAnswer(length); });
  // An archive is large and comes alone: its bytes show as they arrive.
  const TByteProgressWhile shown(*downloader_, [this, steps = std::int64_t{0}](std::int64_t body) mutable {
    if (!run_.LengthsPublished) return;
    const std::int64_t step = std::max<std::int64_t>(run_.BytesTotal / 100, std::int64_t{1} << 20);
    if (body / step == steps) return;
    steps = body / step;
    DoProgress(BytesDownloadedText(static_cast<std::uint64_t>(run_.BytesDone + body),
                                   static_cast<std::uint64_t>(run_.BytesTotal)),
               lastProgress_);
  });
  TSHA1Digest actual{};
  const auto mismatch = [&] {
    if (published >= 0 && downloader_->BodyBytes() != published)
      RaiseLengthMismatch(name, downloader_->BodyBytes(), published);
    RaiseMismatch(name, entry->Digest, actual);
  };
  try {
    // An archive (entry == nullptr) is a .kivzip: the list admits no other kind
    // (CheckListEntries), and whatever it is, only its checked files are placed.
    if (entry == nullptr || IsKivZip(name)) {
      // A listed archive is checked as it streams in; a damaged one is never
      // unpacked.
      if (entry == nullptr) {
        downloader_->Download(url, target);
        if (published >= 0 && downloader_->BodyBytes() != published)
          RaiseLengthMismatch(name, downloader_->BodyBytes(), published);
      } else if (!downloader_->DownloadIfDigest(url, target, entry->Digest, actual, FileRetryTimeoutMs)) {
        mismatch();
      }
      ExtractArchive(target, name);
      DeleteBelow(run_.Top, TStaging::RelativeOf(name), FileRetryTimeoutMs);
    } else {
      if (!downloader_->DownloadIfDigest(url, target, entry->Digest, actual, FileRetryTimeoutMs)) mismatch();
      run_.Staged[FileNameKey(name)] = *entry;
    }
  } catch (const EDownloadTooLarge&) {
    if (published < 0) throw;
    throw LongerThanPublished(name, published);
  }
  DoProgress(sfiledownloaded + name, kDownloadPhase.At((index + 1) * 100 / count));
  CountDownloaded(published >= 0 ? published : downloader_->BodyBytes());
}

void TFileSinchronizer::ExtractArchive(const std::string& archivePath, const std::string& archiveName) {
  const std::string archiveFolder = ExtractFileDir(archiveName);
  const std::string what = "entrada do arquivo compactado " + archiveName;

  // Only what the list vouches for leaves the archive: the files it names for
  // this archive that this run needs. Anything else the archive carries (a
  // file listed as a single download, or not listed at all) stays inside it.
  std::unordered_map<std::string, const TFileHash*> wanted;
  for (const TFileHash& entry : run_.ToDownload)
    if (entry.Archive == archiveName) wanted.emplace(FileNameKey(entry.FileName), &entry);

  TUnZipper unzipper;
  unzipper.SetFileName(archivePath);
  unzipper.Examine();
  // Every entry is looked at before anything is written. Of several entries
  // for one wanted file only the last is extracted, so an archive writes at
  // most the declared sizes of the files it is fetched for.
  std::unordered_map<std::string, std::size_t> chosen;  // key of the wanted file -> entry index
  const TFullZipFileEntries& entries = unzipper.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TFullZipFileEntry& zipEntry = entries[i];
    std::string name = zipEntry.ArchiveFileName;
    if (zipEntry.IsDirectory())
      while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
    if (zipEntry.IsDirectory() && name.empty()) continue;
    CheckSafeRelativePath(name, what);
    // A link placed in the folder would let later writes or deletions reach
    // whatever it points at.
    if (zipEntry.IsLink())
      throw EUnsafePath("Caminho recusado (" + what + "): \"" + name +
                        "\" é um link simbólico; nada fora da pasta da aplicação é gravado ou apagado.");
    if (zipEntry.IsDirectory()) continue;
    const std::string key = FileNameKey(JoinRelative(archiveFolder, name));
    if (wanted.count(key) != 0) chosen[key] = i;
    // An entry is written only under a name of our own and placed under its
    // listed name, so a name Windows would trim matters only where it would
    // stand for a wanted file ("a.txt." beside or instead of "a.txt"): which
    // of the two the archive means is then anyone's guess.
    const std::string stored = WindowsStoredName(name);
    if (stored != name && wanted.count(FileNameKey(JoinRelative(archiveFolder, stored))) != 0)
      throw EUnsafePath("Caminho recusado (" + what + "): \"" + name + "\" " + WindowsNameReason(name) +
                        ", e o Windows o gravaria como o arquivo listado \"" + JoinRelative(archiveFolder, stored) +
                        "\"; nada do arquivo compactado é gravado.");
  }
  std::uint64_t declared = 0;
  for (const auto& [key, entry] : wanted) {
    const auto found = chosen.find(key);
    if (found == chosen.end())
      throw EFileVerificationFailed("O arquivo \"" + entry->FileName + "\" listado não veio no arquivo compactado \"" +
                                    archiveName + "\"");
    declared += entries[found->second].Size;
  }
  CheckRoomForStaging(static_cast<std::int64_t>(declared));

  // Extracted into a folder of its own inside the staging folder under names
  // of our own, checked there, then moved to their listed paths in the
  // staging folder.
  const std::string extractName = TStaging::RelativeOf(kExtractFolderPrefix + RandomHex());
  const std::string extractDir = JoinPath(run_.LocalDir, extractName);
  struct TExtracted {
    const TFileHash* listed;
    std::string temporary;
  };
  std::vector<TExtracted> extracted;
  try {
    const TFolderHandle extractFolder = run_.Top.MakeFolders(extractName);
    unzipper.SetOnSelectEntry([&](const TFullZipFileEntry& zipEntry, std::size_t index) {
      const auto found = chosen.find(FileNameKey(JoinRelative(archiveFolder, zipEntry.ArchiveFileName)));
      return found != chosen.end() && found->second == index;
    });
    unzipper.SetOnCreateStream([&](const TFullZipFileEntry&) -> std::unique_ptr<TStream> {
      return extractFolder.CreateNew(std::to_string(extracted.size()));
    });
    unzipper.SetOnDoneStream([&](std::unique_ptr<TStream> stream, const TFullZipFileEntry& zipEntry, bool complete) {
      auto& file = static_cast<TFileStream&>(*stream);
      if (!complete) return;
      file.Close();
      const std::string key = FileNameKey(JoinRelative(archiveFolder, zipEntry.ArchiveFileName));
      extracted.push_back(TExtracted{wanted.at(key), file.FileName()});
    });
    unzipper.UnZipAllFiles();

    for (const TExtracted& file : extracted) {
      const TSHA1Digest actual = SHA1OfFile(file.temporary);
      if (actual != file.listed->Digest) RaiseMismatch(file.listed->FileName, file.listed->Digest, actual);
    }
    for (const TExtracted& file : extracted) {
      CheckWriteTarget(run_.StagingDir, file.listed->FileName);
      MoveBelowReplacing(run_.Top, extractName + "/" + file.temporary.substr(file.temporary.find_last_of("/\\") + 1),
                         TStaging::RelativeOf(file.listed->FileName), FileRetryTimeoutMs);
      run_.Staged[FileNameKey(file.listed->FileName)] = *file.listed;
    }
  } catch (...) {
    RemoveTreeBelow(run_.Top, extractName);
    throw;
  }
  RemoveTreeBelow(run_.Top, extractName);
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
