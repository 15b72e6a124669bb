#pragma once
// TFileSinchronizer brings a local folder in step with the client version
// published under a base URL: it fetches the server's file list SHA1SUMS,
// compares every listed file with the local copy by SHA-1, copies what an
// upgrade-source folder already holds, downloads the rest (singly or packed in
// ".kivzip" archives), and deletes local files the list no longer names,
// except those covered by the ignore patterns. Progress goes to
// OnUpdateProgress as a text and an overall value from 0 to 100.
//
// All or nothing: nothing of a new release becomes visible in LocalDir until
// every file it needs is there and verified.
//  - one synchronisation of a folder at a time, across all users and
//    sessions: the lock file .kivlock in LocalDir is held for the whole call;
//    a second call waits for it up to FolderLockWaitMs, showing
//    swaitingforotherupdate, then raises EFolderBusy;
//  - a change cut off by a killed launcher, a power cut or a held file (the
//    journal .kivplacement is there) is dealt with first, before the list is
//    fetched: finished whole when every file it places is named with its
//    digest by the user's copy of the list and still has it, rolled back
//    whole otherwise (update/releaseplacement.h), so that the client started
//    offline never runs a mix of two releases;
//  - every file to copy or download is staged first: downloaded, unpacked
//    and verified in the staging folder .kivstaging inside LocalDir, which
//    starts empty. When the publication gives the length of every file to
//    fetch (update/publishedsizes.h), the volume must have room for their
//    sum, checked once before the first download; otherwise for the length
//    each answer announces, and a body of no known length (an encoded one,
//    one without a length) as it grows, with a reserve left free
//    (VolumeReserveBytes). Before unpacking an archive it must have room
//    for the sizes of what it yields (ENotEnoughSpace gives both sizes). Any failure
//    up to here leaves the files of LocalDir as they were (the new SHA1SUMS
//    aside) and removes the staging folder;
//  - a downloaded file that does not have its listed digest (a publication
//    in progress) makes the list be fetched again, unconditionally, once; the
//    files are then compared and staged anew (what is staged already with the
//    same digest is kept). A second mismatch raises EFileVerificationFailed;
//  - then the change is made in one short phase of renames, recorded in the
//    journal first: the local files the new release replaces or no longer
//    lists are moved aside into the staging folder, the staged files moved
//    into place, and only once the journal says the new release is whole are
//    the files moved aside deleted. Staged files, the journal and the folders
//    reach the disk in that order. A rename that fails even after
//    FileRetryTimeoutMs (a file another program holds, an immutable file)
//    rolls the change back whole and raises EPlacementRolledBack naming it.
//
// Where things live: the client folder (LocalDir) of a per-machine
// installation is written by every user, so nothing the update relies on is
// read back from it. The list taken is written to the client folder's
// SHA1SUMS (the client and earlier launchers read it) and kept as the user's
// copy in the user's state folder (update/listcopy.h), beside the list's
// validators (update/listvalidators.h) and the release floor
// (update/listsignature.h); the digest cache lies there too
// (update/digestcache.h). A state folder other users may write counts as
// none: then the list is always fetched whole and nothing of it is kept.
// Files the synchroniser writes in the client folder are new files of names
// of their own (platform/uniquefile.h), then renamed into place.
//
// Links: the client folder is opened once, when the call begins, and refused
// (ELinkedFolder, naming it and what was found) when it, or a folder on the
// way to it, is a link or junction another user made. From then on every
// walk, removal, rename and creation in it, the staging folder's included,
// goes through folder handles opened without following links
// (platform/folderhandle.h): a folder swapped for a link at any moment after
// it was looked at is never entered; the step on it fails instead.
//
// Safety rules on top of that cycle:
//  - the list is taken in memory and read to its end before it replaces the
//    local SHA1SUMS; a list that does not read to its end (empty lines after
//    the last entry aside), or holds no entry, changes nothing and raises
//    EDescriptorDownloadFailed saying the list is malformed;
//  - listed paths, archive names and the entries inside an archive are refused
//    (EUnsafePath) when they could address anything outside LocalDir, before
//    anything is written. A listed name Windows would store under another
//    name (a folder or file name ending in a dot or blank, a device name)
//    refuses the list (EDescriptorDownloadFailed); an archive entry whose
//    name Windows would trim to a file wanted from that archive raises
//    EUnsafePath; other such entries are never extracted;
//  - a file said to travel in an archive whose name does not end in
//    "kivzip" refuses the list (EDescriptorDownloadFailed): only .kivzip
//    archives are unpacked, and nothing arrives unchecked;
//  - every listed file is checked against its digest before it replaces the
//    local copy (EFileVerificationFailed names the file and both digests);
//  - a list that names one file twice (compared as the file system compares
//    names), or names the synchroniser's own .kivstaging, .kivplacement or
//    .kivlock, raises EDescriptorDownloadFailed before any client file is
//    touched (it has replaced SHA1SUMS by then, and is refused again at the
//    next start until the publisher corrects it);
//  - an archive places only the files the list names for it (each checked);
//    its other entries are not extracted. A link entry (EUnsafePath), an entry
//    whose local header names it otherwise, or one whose data grows past its
//    declared size (EZipError) stops the run before anything is placed;
//  - replacing or deleting a file another program holds for a moment is
//    retried for FileRetryTimeoutMs;
//  - with UpdatePublicKey set, a list whose signature is missing, does not
//    verify or names an older release changes nothing and raises
//    EDescriptorDownloadFailed saying so; the user's copy reused on "not
//    modified" that fails the signature is fetched once more, unconditionally;
//  - what the server sends is bounded while it arrives: the list
//    (kMaxFileListBytes), its signature, and archives (kMaxArchiveBytes);
//    a file or archive with a published length is stopped at the first
//    byte past it (a gzip or zstd answer counted decoded), and a whole
//    answer short of it fails too: EPublishedLengthMismatch names the file
//    and the length, and the list is not fetched again for it. The lengths
//    (SHA1SUMS.sizes) are fetched once per list taken, when something is to
//    be downloaded, like the patch index; with UpdatePublicKey they count
//    only under a signature (SHA1SUMS.sizes.minisig) of the list's own
//    release, and a line counts only for the listed content (digest) it
//    names. Without them (an older publication, a signature that fails) a
//    progress text (spublishedsizesnotused) says why, and the downloads
//    are bounded by the volume's reserve instead. With every length known,
//    the progress texts also give the bytes downloaded of the whole
//    (sbytesdownloaded), for the downloads of a single file as they arrive.
//
// Binary patches (update/deltaindex.h, update/deltapatch.h): a listed file
// fetched by itself whose local copy (at most kMaxDeltaFileBytes) is the base
// of a patch in the publication's SHA1SUMS.deltas is staged by downloading
// that patch (bounded by the size the index gives) into the staging folder
// and applying it to the local copy read into memory; the result is checked
// against the listed digest like any download. The index is fetched once per
// list taken, only when some changed file has a local copy, like an
// unconditional list request (it changes with every list, so validators would
// save nothing); with UpdatePublicKey it counts only under a signature
// (SHA1SUMS.deltas.minisig) of the list's own release. Whatever fails (no
// index, an unsigned or forged one, a missing or damaged patch, a local copy
// that is not the base, a result with another digest, a file above the
// limit) costs only the patch: the file is downloaded whole, and a progress
// text (spatchnotused, spatchindexnotused) says why.
//
// Requests: the list carries "Cache-Control: no-cache" and the validators of
// the last answer, or the time-based parameter (AddNoCacheParameter) when
// there are none. On "not modified" the user's copy is the list, checked as a
// list from the server is and against the digest its validators recorded;
// the client folder's SHA1SUMS is rewritten from it when it says otherwise.
// A listed file carries its listed SHA-1 and an archive the SHA-1 of the list
// lines that name it (AddDigestParameter), so that a cache
// between may keep one copy of each content for every client and can never
// answer a new content with an old copy.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/exception.h"
#include "platform/folderhandle.h"
#include "platform/folderlock.h"
#include "proxy/proxyconfig.h"
#include "update/deltaindex.h"
#include "update/filecomparation.h"
#include "update/httpdownloader.h"
#include "update/launcherrelease.h"
#include "update/paralleldownloads.h"
#include "update/publishedsizes.h"

namespace kiv {

class TFileSinchronizer;
namespace syncsteps {
struct TPlacementTail;
}

// (Sender, TaskText, progress 0..100)
using TUpdateProgressEvent =
    std::function<void(TFileSinchronizer* sender, const std::string& taskText, std::int32_t progress)>;

// The file list could not be fetched, or what arrived is not a file list.
// Message: sdownloaddescriptorfailed with the class name and message of the
// download's error, or the description of the list's fault.
KIV_DECLARE_EXCEPTION(EDescriptorDownloadFailed, Exception);

// Another synchronisation of the same folder went on for longer than the wait.
KIV_DECLARE_EXCEPTION(EFolderBusy, Exception);

// A downloaded file does not have its listed digest, or an archive lacks a
// file the list says it carries.
KIV_DECLARE_EXCEPTION(EFileVerificationFailed, Exception);

using listaStrings = std::vector<std::string>;

class TFileSinchronizer {
 public:
  TFileSinchronizer();
  ~TFileSinchronizer();
  TFileSinchronizer(const TFileSinchronizer&) = delete;
  TFileSinchronizer& operator=(const TFileSinchronizer&) = delete;

  // Brings LocalDir in step with BaseURL (which must not end with "/").
  // UpgradeSourceDir: a folder whose files are copied when they have the listed
  // digest; empty for none. Raises EDescriptorDownloadFailed when the list
  // cannot be had; errors of later steps pass through unchanged.
  void Synchronize(const std::string& BaseURL, const std::vector<std::string>& IgnoreFiles, const std::string& LocalDir,
                   TProxyConfig& ProxyConfig, const std::string& UpgradeSourceDir);

  // Downloads VERSAOINFO into Folder, reads it and deletes it: true when it
  // names this launcher's version. Errors pass through.
  bool IsLauncherUpToDate(const std::string& Folder, const std::string& BaseURL, TProxyConfig& ProxyConfig);

  std::int32_t LastProgress() const noexcept { return lastProgress_; }

  // After a Synchronize with UpdatePublicKey that took a list: the launcher
  // published with it (update/launcherrelease.h) when the list's signature
  // names a build newer than `running`, read from SHA1SUMS.launcher under a
  // signature of the list's own release. Nothing, without a request, when
  // none newer is named; nothing, with the reason in `failure`, when it
  // cannot be had or trusted.
  std::optional<TLauncherRelease> NewerLauncher(const TBuildVersion& running, std::string& failure);
  // The address of a path of the publication taken by the last Synchronize.
  std::string PublishedURL(const std::string& path) const;

  // After a Synchronize that returned: true when it placed, copied or deleted
  // client files (a cut placement finished included); false when it found
  // the folder in step and left the client's files alone.
  bool ChangedFolder() const noexcept { return run_.Changed; }
  TProxyConfig* ProxyConfig() const noexcept { return proxyConfig_; }
  THTTPDownloader& Downloader() noexcept { return *downloader_; }

  // Staging ahead (update/stagedrelease.h): with StageOnly set, Synchronize
  // takes the server's list and stages and verifies every file it needs,
  // exactly as for an update, but changes nothing in the client folder but
  // its staging folder: no placement, no deletion, no SHA1SUMS, no
  // leftovers removed, no cut change dealt with; the user's copy of the
  // list and its validators stay those of the release in place. It never
  // waits for the folder's lock. What it staged is recorded in the user's
  // state; the next synchronisation that takes the same list (or a newer
  // one: what still matches) places it without fetching it again.
  enum class TStageOutcome {
    Staged,         // the release is staged whole and recorded
    AlreadyStaged,  // the server's list is the one staged already
    InStep,         // the server's list is the release in place ("not modified")
    NotNow,         // another synchronisation holds the folder, or a cut change waits for the next start
  };
  bool StageOnly = false;
  // Whether a synchronisation of `localDir` waits for its lock: a staging
  // ahead asks while it runs, and gives the folder up (cancels) when one
  // does. Never raises.
  static bool Claimed(const std::string& localDir);
  // After a StageOnly call that returned.
  TStageOutcome StageOutcome() const noexcept { return stageOutcome_; }
  // After a call that returned: the bytes its downloads brought.
  std::int64_t BytesDownloaded() const noexcept { return run_.BytesDone; }

  // The client may start as soon as a release is in place: what its
  // placement leaves (the renames made durable and the journal marked done,
  // what it moved aside deleted, the staging folder removed, the digest
  // cache saved) need not keep the user waiting. With FinishPlacementLater,
  // Synchronize leaves that, and the folder's lock, to FinishPlacement; the
  // next Synchronize and the destructor do it first when nobody did. A cut
  // before it is a change cut off after its last rename, which the next
  // start finishes (update/releaseplacement.h).
  bool FinishPlacementLater = false;
  // What the last Synchronize left; nothing when it left nothing. Never
  // raises: a step that fails is left to the next synchronisation.
  void FinishPlacement();
  // Whether the last Synchronize left anything to FinishPlacement.
  bool PlacementLeft() const noexcept { return tail_ != nullptr; }

  // Files fetched at once by themselves (TParallelDownloads).
  unsigned Transfers = TParallelDownloads::kMaxTransfers;

  TUpdateProgressEvent OnUpdateProgress;
  // Called about every 50 ms while the synchroniser waits for transfers to
  // wind down (a failed batch cancelling the rest): the window's owner pumps
  // its messages here so that the window stays responsive. Empty: nothing.
  std::function<void()> OnWaiting;

  // How long a replacement or deletion of a briefly held file is retried.
  unsigned FileRetryTimeoutMs = 3000;

  // How long a synchronisation waits for another one of the same folder to
  // end before it raises EFolderBusy (the user may then retry or give up).
  unsigned FolderLockWaitMs = 120000;

  // The minisign public key (base64 line) the list must be signed with; empty:
  // the list is taken unsigned. See update/listsignature.h.
  std::string UpdatePublicKey;
  // During a change of the publisher's key: the key that vouched for this
  // launcher's executable (update/selfupdate.h), whose lists (and their
  // companions) are taken too when UpdatePublicKey's signature fails.
  // Empty: none.
  std::string TransitionPublicKey;
  // After a Synchronize that took a list: whether UpdatePublicKey itself signed it.
  bool ListSignedByOwnKey() const noexcept { return !run_.ListKey.empty() && run_.ListKey == UpdatePublicKey; }

  // The free space a download whose length the publication does not give
  // leaves on the volume; -1: the smaller of kDefaultVolumeReserve and a
  // tenth of the volume.
  std::int64_t VolumeReserveBytes = -1;
  static constexpr std::int64_t kDefaultVolumeReserve = std::int64_t{1} << 30;

 private:
  // What one Synchronize call works on: replaced whole when a call begins.
  struct TSyncRun {
    std::string BaseURL;
    std::string LocalDir;
    TFolderHandle Top;  // LocalDir held open: every removal, rename and creation in it goes through this
    std::string UpgradeSourceDir;
    std::vector<std::string> IgnorePatterns;            // the synchroniser's own files and the caller's
    std::vector<std::string> ListAnswerHeaders;         // header lines of the last list answer with a body
    TFileHashList Remote;                               // the list as it stands after the fetch
    TFileHashList ToDownload;                           // the listed files this call fetches
    std::string StagingDir;                             // where they are staged (TStaging::Folder)
    std::unordered_map<std::string, TFileHash> Staged;  // by file-name key: staged and verified this call
    std::unordered_map<std::string, TFileFacts> Durable;  // Staged made durable ahead, by key: their facts (ReuseStagedFiles)
    bool Changed = false;                               // see ChangedFolder
    std::uint64_t ListRelease = 0;                      // the signed list's release number (UpdatePublicKey)
    std::optional<TBuildVersion> ListLauncherBuild;     // the launcher build its signature names
    std::string ListKey;                                // the key that verified it
    bool DeltaIndexTried = false;                       // the patch index was fetched (or failed) for this list
    TDeltaIndex Deltas;                                 // the patch index taken; empty when none
    bool SizesTried = false;                            // the published lengths were fetched (or failed) for this list
    TPublishedSizes Sizes;                              // the published lengths taken; empty when none
    bool LengthsPublished = false;                      // every download of this pass has a published length
    std::int64_t BytesTotal = 0;                        // their sum
    std::int64_t BytesDone = 0;                         // what of it is staged
    std::string ListBytes;                              // the list taken, as it came
    bool ListUnreachable = false;                       // the list's request itself failed
    bool ListInPlace = false;                           // "not modified": the user's copy is the list
  };

  void DoProgress(const std::string& taskText, std::int32_t value);
  void UseProxy(TProxyConfig& proxyConfig);
  void ForwardStatus(TDownloadStatus status, const std::string& value);
  void FetchFileListConditionally(const std::string& listURL, TFileHashList& remote);
  // Fetches and takes the list; the hexadecimal SHA-1 of the list taken, or ""
  // when the server answered "not modified".
  std::string FetchFileList(const std::string& url, const std::vector<std::string>& requestHeaders,
                            TFileHashList& remote);
  // CheckListSignature of `list` by UpdatePublicKey, else by TransitionPublicKey
  // (the first key's refusal is what is raised); sets the list's release, key
  // and launcher build.
  void CheckListSignatureByKeys(const std::string& list);
  std::unique_ptr<TFolderLock> LockFolder();
  std::unique_ptr<TFolderLock> TryLockForStaging();
  // Takes the list of a release staged whole ahead, as it was verified:
  // the server cannot be reached. False when none is recorded.
  bool TakeStagedList(TFileHashList& remote);
  void FinishCutPlacement();
  void CheckListedNames(const TFileHashList& remote);
  void RefetchFileList();
  std::vector<std::string> PrepareTargets(const TFileHashList& instantUpgrade);
  // Places what this call staged; false when nothing was to change.
  bool PlaceStagedFiles(const TFileHashList& instantUpgrade, const std::vector<std::string>& targets,
                        const TFileHashList& toDelete);
  std::string StagedPath(const std::string& relative) const;
  // Takes `entry` as staged and verified; its file was written by this call.
  void NoteStaged(const TFileHash& entry);
  void CheckRoomForStaging(std::int64_t bytes) const;
  // The room check of each answer's announced length and of a body of no
  // known length as it grows (from download threads too).
  void CheckRoomForAnswer(std::int64_t bytes) const;
  void CountDownloaded(std::int64_t bytes);
  // The published length of a listed file (entry) or an archive (nullptr); -1: none.
  std::int64_t PublishedLengthOf(const std::string& name, const TFileHash* entry) const;
  void CopyUpgradeFiles(const TFileHashList& files);
  // Copies `source` to where `relative` is staged; false when it fails.
  bool CopyIntoStaging(const std::string& source, const std::string& relative);
  void DownloadFiles(const TFileHashList& files);
  // Fetches a file published beside the list (with UpdatePublicKey: only
  // under a signature of the list's release); false, with the reason, when
  // it cannot be had or trusted.
  bool FetchListCompanion(const std::string& name, const std::string& signatureName, std::string& text,
                          std::string& failure);
  void LoadDeltaIndex();
  void LoadPublishedSizes();
  bool StageByPatch(const TFileHash& entry, std::int32_t progress);
  void DownloadFile(const std::string& name, std::int64_t index, std::int64_t count, const TFileHash* entry);
  void ExtractArchive(const std::string& archivePath, const std::string& archiveName);

  std::unique_ptr<THTTPDownloader> downloader_;
  TProxyConfig* proxyConfig_ = nullptr;
  std::int32_t lastProgress_ = 0;
  TStageOutcome stageOutcome_ = TStageOutcome::NotNow;
  TSyncRun run_;
  // What a placement left for FinishPlacement (syncsteps.h).
  std::unique_ptr<syncsteps::TPlacementTail> tail_;
};

// The largest list taken from the server (about half a million entries).
inline constexpr std::int64_t kMaxFileListBytes = std::int64_t{64} << 20;
// The largest archive taken: a ZIP without Zip64 cannot be larger.
inline constexpr std::int64_t kMaxArchiveBytes = (std::int64_t{1} << 32) - 1;

// URL + ("&" when it already holds "?", else "?") + "i=" + the whole
// milliseconds from 30 December 1899 00:00 to the present local time.
std::string AddNoCacheParameter(const std::string& URL);

// URL + ("&" or "?") + "i=" + the digest in lower-case hexadecimal: one URL per
// content, the same for every client.
std::string AddDigestParameter(const std::string& URL, const TSHA1Digest& digest);

// The SHA-1 of the lines of `list` that name `archive` as their archive (each
// as FormatFileHashLine writes it, with "\n"), in list order: it changes
// whenever a file the archive carries changes.
TSHA1Digest ArchiveDigest(const TFileHashList& list, const std::string& archive);

// A relative path as it goes into a URL: "/" kept, unreserved and sub-delimiter
// characters kept, everything else (blank, "%", "#", "?", bytes above 127...)
// percent-encoded, so that the server finds the file of exactly that name.
std::string EncodeURLPath(const std::string& path);

}  // namespace kiv
