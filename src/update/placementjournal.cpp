#include "update/placementjournal.h"

#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/fileops.h"
#include "platform/fileretry.h"
#include "platform/filestream.h"
#include "platform/filewalk.h"
#include "platform/folderhandle.h"
#include "platform/paths.h"
#include "platform/sha1.h"
#include "platform/uniquefile.h"

namespace kiv {

namespace {

constexpr std::string_view kHeader = "kivplacement 1";
constexpr std::string_view kEnd = "end";
// A journal names the files of one release: a file far larger than any list
// is not one.
constexpr std::int64_t kMaxJournalBytes = 64ll << 20;

bool ParseLine(std::string_view line, TFileHash& entry) {
  constexpr std::size_t kHex = 40;
  if (line.size() <= kHex + 2 || line.substr(kHex, 2) != "  ") return false;
  if (!SHA1FromHex(line.substr(0, kHex), entry.Digest)) return false;
  entry.FileName = std::string(line.substr(kHex + 2));
  entry.Archive.clear();
  // No list this launcher took names a file Windows would store under another
  // name, so no journal it wrote does either.
  return WindowsNameReason(entry.FileName).empty();
}

// Nothing but a file, or nothing, where the file goes, and real folders (or
// nothing) on the way. A normal placement has cleared the way before its
// journal was written; anything else found there now was put there since.
bool Placeable(const TFolderHandle& top, const std::string& relative) {
  const std::string path = ToForwardSlashes(relative);
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const TPathKind kind = KindBelow(top, path.substr(0, slash));
    if (kind == TPathKind::None) return true;
    if (kind != TPathKind::Folder) return false;
  }
  const TPathKind kind = KindBelow(top, path);
  return kind == TPathKind::None || kind == TPathKind::File;
}

// Through handles from the client folder: a folder on either way swapped
// for a link since it was checked makes the move fail, never go through it.
void MoveIntoPlace(const TFolderHandle& top, const TFileHash& entry, unsigned retryMs) {
  MoveBelowReplacing(top, TStaging::RelativeOf(entry.FileName), entry.FileName, retryMs);
}

}  // namespace

TPlacementJournal::TPlacementJournal(const TFolderHandle& top) : top_(top), path_(JoinPath(top.Path(), kFileName)) {}

void TPlacementJournal::Write(const TFileHashList& files) const {
  std::string text(kHeader);
  text += '\n';
  for (const TFileHash& entry : files) text += SHA1ToHex(entry.Digest) + "  " + entry.FileName + "\n";
  text += kEnd;
  text += '\n';
  // ".kivtemp": a temporary left by a crash is removed by the next run.
  const std::string temporary = std::string(kFileName) + "." + RandomNamePart() + ".kivtemp";
  std::unique_ptr<TFileStream> stream = top_.CreateNew(temporary);
  try {
    stream->Write(text.data(), text.size());
    stream->Close();
    top_.MoveReplacing(temporary, top_, kFileName);
  } catch (...) {
    stream.reset();
    unsigned long code = 0;
    top_.TryDelete(temporary, code);
    throw;
  }
}

bool TPlacementJournal::Read(TFileHashList& files) const {
  files.clear();
  std::string text;
  try {
    TFileStream stream(path_, TFileStream::fmOpenRead);
    if (stream.Size() > kMaxJournalBytes) return false;
    text.resize(static_cast<std::size_t>(stream.Size()));
    std::size_t got = 0;
    while (got < text.size()) {
      const std::size_t step = stream.Read(text.data() + got, text.size() - got);
      if (step == 0) break;
      got += step;
    }
    text.resize(got);
  } catch (const Exception&) {
    return false;
  }
  std::string_view rest(text);
  bool headerSeen = false;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return false;  // no line is cut in a journal that was written whole
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (!headerSeen) {
      if (line != kHeader) return false;
      headerSeen = true;
    } else if (line == kEnd) {
      return rest.empty();
    } else {
      TFileHash entry;
      if (!ParseLine(line, entry)) return false;
      files.push_back(std::move(entry));
    }
  }
  return false;
}

void TPlacementJournal::Remove(unsigned retryMs) const { DeleteBelow(top_, kFileName, retryMs); }

void PlaceStagedFiles(const TFolderHandle& top, const TFileHashList& files, unsigned retryMs,
                      const TPlacementProgress& progress, const TClearTheWay& clearTheWay) {
  const TPlacementJournal journal(top);
  journal.Write(files);
  if (clearTheWay) {
    std::vector<std::string> targets;
    for (const TFileHash& entry : files) targets.push_back(entry.FileName);
    clearTheWay(targets);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    MoveIntoPlace(top, files[i], retryMs);
    if (progress) progress(i + 1, files.size());
  }
  journal.Remove(retryMs);
}

bool FinishCutPlacement(const TFolderHandle& top, const std::string& listPath, unsigned retryMs,
                        const TPlacementProgress& progress, const TClearTheWay& clearTheWay) {
  const TPlacementJournal journal(top);
  const TStaging staging(top);
  const std::string& localDir = top.Path();
  if (top.KindOf(TPlacementJournal::kFileName) == TPathKind::None) return false;
  TFileHashList entries;
  TFileHashList listed;
  const THashListEnd listEnd = ReadFileHashList(listPath, listed).End;
  if (journal.Read(entries) && (listEnd == THashListEnd::Complete || listEnd == THashListEnd::TrailingEmptyLines)) {
    std::unordered_map<std::string, TSHA1Digest> listedDigests;
    for (const TFileHash& entry : listed) listedDigests.emplace(FileNameKey(entry.FileName), entry.Digest);
    TFileHashList verified;
    std::vector<std::string> targets;
    for (const TFileHash& entry : entries) {
      if (!UnsafePathReason(entry.FileName).empty() || !WindowsNameReason(entry.FileName).empty()) continue;
      const auto found = listedDigests.find(FileNameKey(entry.FileName));
      if (found == listedDigests.end() || found->second != entry.Digest) continue;
      // Placed already, or never staged.
      const std::string staged = staging.PathOf(entry.FileName);
      if (PathKind(staged) != TPathKind::File || !StaysInside(staging.Folder(), staged)) continue;
      if (!StaysInside(localDir, JoinPath(localDir, entry.FileName))) continue;
      if (SHA1OfFile(staged) != entry.Digest) continue;
      verified.push_back(entry);
      targets.push_back(entry.FileName);
    }
    // The cut may have come before the way was cleared, or in the middle.
    if (clearTheWay && !targets.empty()) {
      try {
        clearTheWay(targets);
      } catch (const Exception&) {
      }
    }
    TFileHashList toPlace;
    for (const TFileHash& entry : verified)
      if (Placeable(top, entry.FileName)) toPlace.push_back(entry);
    for (std::size_t i = 0; i < toPlace.size(); ++i) {
      MoveIntoPlace(top, toPlace[i], retryMs);
      if (progress) progress(i + 1, toPlace.size());
    }
  }
  journal.Remove(retryMs);
  staging.Remove();
  return true;
}

}  // namespace kiv
