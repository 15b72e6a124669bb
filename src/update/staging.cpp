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

TStaging::TStaging(const TFolderHandle& top) : top_(top), folder_(JoinPath(top.Path(), kFolderName)) {}

std::string TStaging::PathOf(const std::string& relative) const { return JoinPath(folder_, relative); }

std::string TStaging::RelativeOf(const std::string& relative) { return std::string(kFolderName) + "/" + relative; }

void TStaging::MakeEmpty() const {
  // A link goes itself; what it points to is never entered.
  top_.RemoveTree(kFolderName);
  bool empty = false;
  if (top_.CreateFolder(kFolderName)) {
    try {
      empty = top_.OpenFolder(kFolderName).List().empty();
    } catch (const EOSError&) {
    }
  }
  if (!empty) RaiseLastOSError("Cannot create the folder \"" + folder_ + "\"");
}

void TStaging::Remove() const { top_.RemoveTree(kFolderName); }

void CheckRoomFor(const std::string& folder, std::uint64_t bytes) {
  std::uint64_t free = 0;
  if (!FreeSpaceOf(folder, free) || free >= bytes) return;
  throw ENotEnoughSpace(FormatStr(FormatStr(FormatStr(snotenoughspace, folder), ByteCountText(bytes)),
                                  ByteCountText(free)));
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
