// The synchroniser's unpacking of a downloaded .kivzip: only the entries the
// list names for it leave it, checked against their digests, into the
// staging folder.
#include "update/filesynchronizer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/embeddedunzipper.h"
#include "core/resources.h"
#include "platform/filestream.h"
#include "platform/filewalk.h"
#include "platform/folderhandle.h"
#include "platform/messagetext.h"
#include "platform/paths.h"
#include "update/foldercleanup.h"
#include "update/staging.h"
#include "update/syncsteps.h"

namespace kiv {

using namespace syncsteps;

namespace {

std::string JoinRelative(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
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

}  // namespace

void TFileSinchronizer::ExtractArchive(const std::string& archivePath, const std::string& archiveName) {
  const std::string archiveFolder = ExtractFileDir(archiveName);
  const TMessage what = MessageOf(sarchiveentry, {archiveName});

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
    if (zipEntry.IsLink()) throw EUnsafePath(MessageOf(spathislink, {what, name}));
    if (zipEntry.IsDirectory()) continue;
    const std::string key = FileNameKey(JoinRelative(archiveFolder, name));
    if (wanted.count(key) != 0) chosen[key] = i;
    // An entry is written only under a name of our own and placed under its
    // listed name, so a name Windows would trim matters only where it would
    // stand for a wanted file ("a.txt." beside or instead of "a.txt"): which
    // of the two the archive means is then anyone's guess.
    const std::string stored = WindowsStoredName(name);
    if (stored != name && wanted.count(FileNameKey(JoinRelative(archiveFolder, stored))) != 0)
      throw EUnsafePath(
          MessageOf(spathwindowsalias, {what, name, WindowsNameReason(name), JoinRelative(archiveFolder, stored)}));
  }
  std::uint64_t declared = 0;
  for (const auto& [key, entry] : wanted) {
    const auto found = chosen.find(key);
    if (found == chosen.end())
      throw EFileVerificationFailed(MessageOf(sarchivemissesfile, {entry->FileName, archiveName}));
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
      NoteStaged(*file.listed);
    }
  } catch (...) {
    RemoveTreeBelow(run_.Top, extractName);
    throw;
  }
  RemoveTreeBelow(run_.Top, extractName);
}

}  // namespace kiv
