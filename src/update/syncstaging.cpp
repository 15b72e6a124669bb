// The synchroniser's staging phase: every file to place is copied from the
// upgrade source, downloaded (several at a time, or as a patch to the local
// copy) or fetched in an archive into the staging folder and verified there,
// with the room it needs checked and the bytes it brings counted. Unpacking
// an archive lies in syncarchive.cpp.
#include "update/filesynchronizer.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "core/resources.h"
#include "platform/filestream.h"
#include "platform/filewalk.h"
#include "platform/folderhandle.h"
#include "platform/freespace.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/uniquefile.h"
#include "update/byteprogress.h"
#include "update/deltapatch.h"
#include "update/foldercleanup.h"
#include "update/paralleldownloads.h"
#include "update/partialdownloads.h"
#include "update/publishedsizes.h"
#include "update/staging.h"
#include "update/syncsteps.h"

namespace kiv {

using namespace syncsteps;

namespace {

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

}  // namespace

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

void TFileSinchronizer::NoteStaged(const TFileHash& entry) {
  const std::string key = FileNameKey(entry.FileName);
  run_.Staged[key] = entry;
  // Written now: whatever was made durable ahead under this name is gone.
  run_.Durable.erase(key);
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
  throw ENotEnoughSpace(
      MessageOf(sreservewouldbebreached, {run_.StagingDir, ByteCountText(wanted), ByteCountText(reserve)}));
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

void TFileSinchronizer::CopyUpgradeFiles(const TFileHashList& files) {
  const std::int64_t n = static_cast<std::int64_t>(files.size());
  for (std::int64_t i = 0; i < n; ++i) {
    const TFileHash& entry = files[static_cast<std::size_t>(i)];
    const std::string& path = entry.FileName;
    DoProgress(scopyingfile + path, kCopyPhase.At(i * 100 / n));
    // A failed copy is not reported and does not stop the phase; the file is
    // then not placed.
    if (CopyIntoStaging(JoinPath(run_.UpgradeSourceDir, path), path)) NoteStaged(entry);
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
  // byte; each answer is then held to its own length. A release staged
  // whole ahead fetches nothing, and is placed without asking.
  if (!archives.empty() || std::any_of(files.begin(), files.end(), [&](const TFileHash& entry) {
        return entry.Archive.empty() && !staged(entry);
      }))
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
      *downloader_, std::move(jobs), FileRetryTimeoutMs, Transfers,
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
    NoteStaged(entry);
    DoProgress(sfiledownloaded + entry.FileName, kDownloadPhase.At((i + 1) * 100 / n));
    CountDownloaded(length >= 0 ? length : outcome.Bytes);
  }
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
      throw EDeltaPatchError(MessageOf(spatchwrongsize));
    const TSHA1Digest actual = ApplyDeltaPatch(base, patchPath, resultPath);
    if (actual != entry.Digest)
      throw EDeltaPatchError(MessageOf(spatchdigestmismatch, {SHA1ToHex(entry.Digest), SHA1ToHex(actual)}));
    MoveBelowReplacing(run_.Top, TStaging::RelativeOf(resultName), TStaging::RelativeOf(name), FileRetryTimeoutMs);
  } catch (const Exception& error) {
    failure = ErrorText(error);
  } catch (const std::bad_alloc&) {
    failure = "sem memória para aplicar o patch";
  }
  DeleteBelow(run_.Top, TStaging::RelativeOf(patchName), 0);
  DeleteBelow(run_.Top, TStaging::RelativeOf(resultName), 0);
  if (!failure.empty()) return notUsed(failure);
  NoteStaged(entry);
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
      NoteStaged(*entry);
    }
  } catch (const EDownloadTooLarge&) {
    if (published < 0) throw;
    throw LongerThanPublished(name, published);
  }
  DoProgress(sfiledownloaded + name, kDownloadPhase.At((index + 1) * 100 / count));
  CountDownloaded(published >= 0 ? published : downloader_->BodyBytes());
}

}  // namespace kiv
