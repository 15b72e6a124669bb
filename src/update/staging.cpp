#include "update/staging.h"

#include <charconv>
#include <string_view>

#include "core/resources.h"
#include "platform/asciicase.h"
#include "platform/fileretry.h"
#include "platform/filewalk.h"
#include "platform/freespace.h"
#include "platform/oserror.h"
#include "update/byteprogress.h"

namespace kiv {

namespace {
constexpr unsigned kRecreateTimeoutMs = 2000;
}  // namespace

TStaging::TStaging(const TFolderHandle& top) : top_(top), folder_(JoinPath(top.Path(), kFolderName)) {}

std::string TStaging::FilesFolder() const { return JoinPath(folder_, kNewFolder); }

std::string TStaging::PathOf(const std::string& relative) const { return JoinPath(FilesFolder(), relative); }

std::string TStaging::RelativeOf(const std::string& relative) {
  return std::string(kFolderName) + "/" + kNewFolder + "/" + relative;
}

std::string TStaging::AsideOf(std::size_t index) {
  return std::string(kFolderName) + "/" + kOldFolder + "/" + std::to_string(index);
}

std::string TStaging::PartialRelative() { return std::string(kFolderName) + "/" + kPartialFolderName; }

namespace {

// Empties the real folder `folder` but for the real folder of partials (and
// that of the staged files when `keepStaged`). True when nothing else is left.
bool EmptyButPartials(const TFolderHandle& folder, bool keepStaged = false) {
  bool empty = true;
  for (const TFolderEntry& entry : folder.List()) {
    if (entry.Kind == TPathKind::Folder &&
        (entry.Name == TStaging::kPartialFolderName || (keepStaged && entry.Name == TStaging::kNewFolder)))
      continue;
    // A link goes itself; what it points to is never entered.
    if (!folder.RemoveTree(entry.Name)) empty = false;
  }
  return empty;
}

}  // namespace

void TStaging::MakeEmpty() const { Prepare(false); }

void TStaging::MakeReadyKeepingStaged() const { Prepare(true); }

void TStaging::Prepare(bool keepStaged) const {
  bool empty = false;
  try {
    // A link or file at the name fails to open as a folder, and goes whole below.
    const TFolderHandle staging = top_.OpenFolder(kFolderName);
    empty = EmptyButPartials(staging, keepStaged);
    if (empty && keepStaged && staging.KindOf(kNewFolder) == TPathKind::Folder) return;
  } catch (const EOSError&) {
  }
  // A folder that another process holds open (a scanner reading what the
  // last run left) is only marked for deletion until it lets go, and no new
  // one can be made under its name meanwhile: tried again for a while.
  if (!empty) {
    TRetryPauses pauses(kRecreateTimeoutMs);
    do {
      top_.RemoveTree(kFolderName);
      if (top_.CreateFolder(kFolderName)) {
        try {
          empty = top_.OpenFolder(kFolderName).List().empty();
        } catch (const EOSError&) {
        }
      }
    } while (!empty && pauses.Wait());
  }
  if (empty) {
    try {
      empty = top_.OpenFolder(kFolderName).CreateFolder(kNewFolder);
    } catch (const EOSError&) {
      empty = false;
    }
  }
  if (!empty) RaiseLastOSError(MessageOf(scannotcreatefolder, {folder_}));
}

TFolderHandle TStaging::OpenPartials() const {
  const TFolderHandle staging = top_.MakeFolders(kFolderName);
  if (staging.KindOf(kPartialFolderName) != TPathKind::Folder) staging.RemoveTree(kPartialFolderName);
  return staging.MakeFolders(kPartialFolderName);
}

void TStaging::Remove() const { top_.RemoveTree(kFolderName); }

void TStaging::RemoveKeepingPartials() const {
  try {
    const TFolderHandle staging = top_.OpenFolder(kFolderName);
    EmptyButPartials(staging);
    // Only when the partials' folder holds nothing.
    staging.RemoveEmptyFolder(kPartialFolderName);
  } catch (const EOSError&) {
  }
  // Only when it is empty now.
  top_.RemoveEmptyFolder(kFolderName);
}

void CheckRoomFor(const std::string& folder, std::uint64_t bytes) {
  std::uint64_t free = 0;
  if (!FreeSpaceOf(folder, free) || free >= bytes) return;
  throw ENotEnoughSpace(MessageOf(snotenoughspace, {folder, ByteCountText(bytes), ByteCountText(free)}));
}

std::int64_t AnnouncedBodyLength(int resultCode, const std::vector<std::string>& headers) {
  if (resultCode != 200 && resultCode != 206) return -1;
  constexpr std::string_view kName = "content-length:";
  for (const std::string& line : headers) {
    if (line.size() < kName.size() || !EqualsIgnoringCase(std::string_view(line).substr(0, kName.size()), kName))
      continue;
    const std::size_t begin = line.find_first_not_of(" \t", kName.size());
    if (begin == std::string::npos) return -1;
    std::int64_t value = -1;
    const auto [end, ec] = std::from_chars(line.data() + begin, line.data() + line.size(), value);
    return ec == std::errc() && value >= 0 ? value : -1;
  }
  return -1;
}

std::string ByteCountText(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  return ShortByteCountText(bytes) + " (" + std::to_string(bytes) + " bytes)";
}

}  // namespace kiv
