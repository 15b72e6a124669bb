/*
 * Keeps staged release files usable across starts. A record in the user's trusted state ties a
 * staged list to its SHA-1, its release number and a completeness flag, and a digest cache vouches
 * for staged files without reading them. ReuseStagedFiles sorts the staging folder against a
 * wanted list: it keeps matching files, whether vouched by the cache or hashed, and deletes
 * everything else. RememberStagedFiles hashes, flushes and caches the staged files. After
 * placement, CarryPlacedDigests moves cached digests to placed files whose identity is unchanged.
 */
#include "update/stagedrelease.h"

#include <charconv>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "platform/fileidentity.h"
#include "platform/filestream.h"
#include "platform/fileretry.h"
#include "platform/filewalk.h"
#include "platform/oserror.h"
#include "platform/folderwriters.h"
#include "platform/sha1.h"
#include "update/digestcache.h"
#include "update/filesynchronizer.h"
#include "update/staging.h"
#include "update/trustedstate.h"
#include "update/wholefile.h"

namespace kiv {

namespace {

constexpr char kTempSuffix[] = ".kivtemp";
constexpr std::int64_t kMaxRecordBytes = 4096;

std::string FieldOf(const std::string& text, const std::string& name) {
  std::istringstream lines(text);
  // Returns the value of the first line starting with "name: ", with any CR stripped, e.g.
  // "Release: 12\r" gives "12". A missing field reads as "".
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
  }
  return std::string();
}

// The digest of the file `relative` below `folder`, read through handles
// (and its data made durable when `flush`); false when it is not a plain
// file of one name or cannot be read.
bool DigestBelow(const TFolderHandle& folder, const std::string& relative, std::vector<char>& block,
                 TSHA1Digest& digest, bool flush = false) {
  try {
    // Paths use '/'. A top-level name is opened in `folder` itself, and the empty `parent` is then
    // unused.
    const std::size_t slash = relative.rfind('/');
    const TFolderHandle parent =
        slash == std::string::npos ? TFolderHandle() : folder.OpenFolder(relative.substr(0, slash));
    const TFolderHandle& within = slash == std::string::npos ? folder : parent;
    const std::string leaf = relative.substr(slash + 1);
    {
      const std::unique_ptr<TFileStream> file = within.OpenPlainFile(leaf);
      // A null stream means the entry is not a plain file of one name.
      if (!file) return false;
      TSHA1Context context;
      // Reads in chunks the size of the caller's buffer; the callers reuse one 1 MiB block across
      // all files.
      for (std::size_t got; (got = file->Read(block.data(), block.size())) > 0;) context.Update(block.data(), got);
      digest = context.Final();
    }
    // Flushed after the stream closes, through the same folder handle.
    if (flush) within.FlushFile(leaf);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// The staged files' folder of `top`; not Valid() when there is none.
TFolderHandle StagedFilesOf(const TFolderHandle& top) {
  try {
    // Any EOSError opening the folder counts as no staged files; other exceptions propagate.
    return top.OpenFolder(std::string(TStaging::kFolderName) + "/" + TStaging::kNewFolder);
  } catch (const EOSError&) {
    return TFolderHandle();
  }
}

// The facts of a listed entry, with its change stamp where one is required
// and the listing gave none; false when they cannot vouch for anything.
bool VouchingFacts(const TFolderHandle& files, const TFolderEntry& entry, bool stampRequired, TFileFacts& facts) {
  if (entry.Kind != TPathKind::File || !entry.HasFacts) return false;
  facts = entry.Facts;
  // When the listing gave no change stamp but one is required, it is read by path.
  if (stampRequired && facts.ChangeStamp == 0 &&
      ReadChangeStamp(JoinPath(files.Path(), entry.Name), facts.ChangeStamp) != TChangeStamp::Read)
    return false;
  // With a stamp required, a zero stamp still cannot vouch.
  return !stampRequired || facts.ChangeStamp != 0;
}

}  // namespace

bool ReadStagedRelease(const std::string& localDir, TStagedRelease& staged) {
  const std::string recordPath = TrustedStateFile(localDir, kStagedRecordName);
  // An empty path means there is no trusted state location, which counts as nothing staged.
  if (recordPath.empty()) return false;
  std::string record, list;
  if (!ReadWholeFile(recordPath, kMaxRecordBytes, record) ||
      !ReadWholeFile(TrustedStateFile(localDir, kStagedListName), kMaxFileListBytes, list))
    return false;
  // The list must hash to the record's List field, so a list replaced without its record reads as
  // nothing staged.
  if (FieldOf(record, "List") != SHA1ToHex(SHA1OfBuffer(list))) return false;
  const std::string release = FieldOf(record, "Release");
  std::uint64_t number = 0;
  // An empty field, or one with no leading digits, fails the read.
  if (std::from_chars(release.data(), release.data() + release.size(), number).ec != std::errc()) return false;
  staged.List = std::move(list);
  staged.Release = number;
  // Any value other than "yes", including a missing field, counts as incomplete.
  staged.Complete = FieldOf(record, "Complete") == "yes";
  return true;
}

bool RecordStagedRelease(const std::string& localDir, const TStagedRelease& staged) {
  const std::string recordPath = TrustedStateFile(localDir, kStagedRecordName);
  if (recordPath.empty()) return false;
  try {
    // The list goes before the record. A cut between the two leaves an old record whose hash fails
    // against the new list.
    WriteWholeFile(TrustedStateFile(localDir, kStagedListName), staged.List, kTempSuffix);
    WriteWholeFile(recordPath,
                   "List: " + SHA1ToHex(SHA1OfBuffer(staged.List)) + "\nRelease: " + std::to_string(staged.Release) +
                       "\nComplete: " + (staged.Complete ? "yes" : "no") + "\n",
                   kTempSuffix);
    return true;
  } catch (const Exception&) {
    // A failed write forgets the whole set, so a half-written pair never reads as staged.
    ForgetStagedRelease(localDir);
    return false;
  }
}

void ForgetStagedRelease(const std::string& localDir) {
  // The record first: a list without its record counts as nothing staged.
  for (const char* name : {kStagedRecordName, kStagedListName, kStagedDigestsName}) {
    const std::string path = TrustedStateFile(localDir, name);
    unsigned long code = 0;
    if (!path.empty()) TryDeleteFile(path, code);
  }
}

std::unordered_map<std::string, TFileHash> ReuseStagedFiles(const TFolderHandle& top, const std::string& localDir,
                                                            const TFileHashList& wanted,
                                                            std::unordered_map<std::string, TFileFacts>& durable) {
  std::unordered_map<std::string, TFileHash> kept;
  // Cleared even when there is no staging folder, so the caller never sees stale entries.
  durable.clear();
  const TFolderHandle files = StagedFilesOf(top);
  if (!files.Valid()) return kept;
  std::unordered_map<std::string, const TFileHash*> byKey;
  for (const TFileHash& entry : wanted) byKey.emplace(FileNameKey(entry.FileName), &entry);
  TDigestCache digests;
  digests.Load(TrustedStateFile(localDir, kStagedDigestsName));
  // A change stamp is needed to vouch when other users may write the local folder.
  const bool stampRequired = OtherUsersMayWrite(localDir);
  std::vector<char> block(std::size_t{1} << 20);
  std::vector<std::string> folders;
  for (const TFolderEntry& entry : ListBelow(files, TListing::Facts)) {
    const std::string key = FileNameKey(entry.Name);
    const auto found = byKey.find(key);
    // Only folders whose name matches a wanted file are collected, and they are removed after the
    // walk; other folders stay.
    if (entry.Kind == TPathKind::Folder) {
      // A folder where a file is to go would stop its download.
      if (found != byKey.end()) folders.push_back(entry.Name);
      continue;
    }
    TSHA1Digest digest{};
    TFileFacts facts;
    // The cache gives the digest without reading the file. Only such vouched files are reported as
    // durable, since RememberStagedFiles flushed them before recording.
    const bool vouched = found != byKey.end() && VouchingFacts(files, entry, stampRequired, facts) &&
                         digests.Lookup(found->second->FileName, facts, digest, stampRequired) &&
                         digest == found->second->Digest;
    if (vouched || (found != byKey.end() && entry.Kind == TPathKind::File &&
                    DigestBelow(files, entry.Name, block, digest) && digest == found->second->Digest)) {
      kept.emplace(key, *found->second);
      if (vouched) durable.emplace(key, facts);
      continue;
    }
    // Not wanted, not a plain file, or another content: only the name goes.
    DeleteBelow(files, entry.Name, 0);
  }
  // Removed once the listing is finished. Failures are ignored, and such a folder then stops that
  // file's download.
  for (const std::string& folder : folders) {
    const std::size_t slash = folder.rfind('/');
    try {
      const TFolderHandle parent = slash == std::string::npos ? TFolderHandle() : files.OpenFolder(folder.substr(0, slash));
      (slash == std::string::npos ? files : parent).RemoveTree(folder.substr(slash + 1));
    } catch (const EOSError&) {
    }
  }
  return kept;
}

void RememberStagedFiles(const TFolderHandle& top, const std::string& localDir, const TFileHashList& staged) {
  const std::string path = TrustedStateFile(localDir, kStagedDigestsName);
  const TFolderHandle files = StagedFilesOf(top);
  // No state location or no staging folder: nothing is recorded and any old cache file stays.
  if (path.empty() || !files.Valid()) return;
  std::unordered_map<std::string, const TFileHash*> byKey;
  for (const TFileHash& entry : staged) byKey.emplace(FileNameKey(entry.FileName), &entry);
  const bool stampRequired = OtherUsersMayWrite(localDir);
  // The cache starts empty, so the saved file holds only the files this call verified.
  TDigestCache digests;
  std::vector<char> block(std::size_t{1} << 20);
  std::set<std::string> folders;
  // The facts first, from the listing: read before the content they vouch for.
  for (const TFolderEntry& entry : ListBelow(files, TListing::Facts)) {
    const auto found = byKey.find(FileNameKey(entry.Name));
    TFileFacts facts;
    TSHA1Digest digest{};
    if (found == byKey.end() || !VouchingFacts(files, entry, stampRequired, facts)) continue;
    // Hashed with a flush; a file whose content differs from the list is not cached.
    if (DigestBelow(files, entry.Name, block, digest, true) && digest == found->second->Digest) {
      digests.Record(found->second->FileName, facts, digest);
      const std::size_t slash = entry.Name.rfind('/');
      // An empty name stands for the staging folder itself.
      folders.insert(slash == std::string::npos ? std::string() : entry.Name.substr(0, slash));
    }
  }
  try {
    // The entries naming them too: the placement flushes neither (the facts
    // vouch for the entry as well, a rename or a new link changes them).
    for (const std::string& folder : folders) FlushFolderBelow(files, folder);
    // Saved only after the folder flushes. Any exception deletes the cache file instead, so it
    // never vouches for entries that were not flushed.
    digests.Save(path);
  } catch (const Exception&) {
    unsigned long code = 0;
    TryDeleteFile(path, code);
  }
}

void CarryPlacedDigests(const TFolderHandle& top, const std::string& localDir, const TFileHashList& placed,
                        const std::unordered_map<std::string, TFileFacts>& durable, TDigestCache& digests) {
  // Nothing is carried when other users may write the local folder.
  if (durable.empty() || OtherUsersMayWrite(localDir)) return;
  std::unordered_map<std::string, const TFileHash*> byKey;
  for (const TFileHash& entry : placed) byKey.emplace(FileNameKey(entry.FileName), &entry);
  // The facts as the next start's comparison reads them: from the listing.
  for (const TFolderEntry& entry : ListBelow(top, TListing::Facts)) {
    if (entry.Kind != TPathKind::File || !entry.HasFacts) continue;
    const std::string key = FileNameKey(entry.Name);
    const auto listed = byKey.find(key);
    const auto vouched = durable.find(key);
    if (listed == byKey.end() || vouched == durable.end()) continue;
    const TFileFacts& before = vouched->second;
    const TFileFacts& now = entry.Facts;
    // Size, write time, volume and index must all match, i.e. the same file moved by rename; the
    // change stamp is not compared.
    if (now.Size == before.Size && now.WriteTime == before.WriteTime && now.Volume == before.Volume &&
        now.Index == before.Index)
      digests.RecordMoved(listed->second->FileName, now, listed->second->Digest);
  }
}

}  // namespace kiv
