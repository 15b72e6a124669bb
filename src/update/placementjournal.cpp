#include "update/placementjournal.h"

#include <memory>
#include <string_view>

#include "platform/fileops.h"
#include "platform/oserror.h"
#include "platform/filestream.h"
#include "platform/folderhandle.h"
#include "platform/paths.h"
#include "platform/sha1.h"
#include "platform/uniquefile.h"

namespace kiv {

namespace {

constexpr std::string_view kHeader = "kivplacement 2";
constexpr std::string_view kEnd = "end";
constexpr std::string_view kDone = "done";
constexpr std::string_view kAside = "aside ";
constexpr std::string_view kPlace = "place ";
// A journal names the files of two releases: a file far larger than any
// list is not one.
constexpr std::int64_t kMaxJournalBytes = 128ll << 20;

// No list this launcher took names a path that leaves the folder or one
// Windows would store under another name, so no journal it wrote does either.
bool Acceptable(const std::string& path) {
  return !path.empty() && UnsafePathReason(path).Empty() && WindowsNameReason(path).Empty();
}

bool ParsePlace(std::string_view line, TFileHash& entry) {
  constexpr std::size_t kHex = 40;
  if (line.size() <= kHex + 2 || line.substr(kHex, 2) != "  ") return false;
  if (!SHA1FromHex(line.substr(0, kHex), entry.Digest)) return false;
  entry.FileName = std::string(line.substr(kHex + 2));
  entry.Archive.clear();
  return Acceptable(entry.FileName);
}

}  // namespace

TPlacementJournal::TPlacementJournal(const TFolderHandle& top) : top_(top), path_(JoinPath(top.Path(), kFileName)) {}

void TPlacementJournal::Write(const TPlacementPlan& plan) const {
  std::string text(kHeader);
  text += '\n';
  for (const std::string& path : plan.Aside) text += std::string(kAside) + path + "\n";
  for (const TFileHash& entry : plan.Place)
    text += std::string(kPlace) + SHA1ToHex(entry.Digest) + "  " + entry.FileName + "\n";
  text += plan.Done ? kDone : kEnd;
  text += '\n';
  // ".kivtemp": a temporary left by a crash is removed by the next run.
  const std::string temporary = std::string(kFileName) + "." + RandomNamePart() + ".kivtemp";
  std::unique_ptr<TFileStream> stream = top_.CreateNew(temporary);
  try {
    stream->Write(text.data(), text.size());
    // On the disk before the rename makes it the journal, and the rename on
    // the disk before any step it announces.
    stream->FlushToDisk();
    stream->Close();
    top_.MoveReplacing(temporary, top_, kFileName);
    top_.Flush();
  } catch (...) {
    stream.reset();
    unsigned long code = 0;
    top_.TryDelete(temporary, code);
    throw;
  }
}

bool TPlacementJournal::Read(TPlacementPlan& plan) const {
  plan = TPlacementPlan();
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
    } else if (line == kEnd || line == kDone) {
      plan.Done = line == kDone;
      return rest.empty();
    } else if (line.substr(0, kAside.size()) == kAside) {
      // Every aside line comes before the first place line.
      if (!plan.Place.empty()) return false;
      std::string path(line.substr(kAside.size()));
      if (!Acceptable(path)) return false;
      plan.Aside.push_back(std::move(path));
    } else if (line.substr(0, kPlace.size()) == kPlace) {
      TFileHash entry;
      if (!ParsePlace(line.substr(kPlace.size()), entry)) return false;
      plan.Place.push_back(std::move(entry));
    } else {
      return false;
    }
  }
  return false;
}

void TPlacementJournal::Remove(unsigned retryMs) const {
  DeleteBelow(top_, kFileName, retryMs);
  try {
    top_.Flush();
  } catch (const EOSError&) {
    // The removal is the last step: lost in a power cut, it is done again.
  }
}

}  // namespace kiv
