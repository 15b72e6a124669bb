#include "platform/fileinuse.h"

#include "platform/fileretry.h"

namespace kiv {

EFileInUse::EFileInUse(const std::string& message, unsigned long code, std::string path, TFileBlock block,
                       std::vector<TFileHolder> holders)
    : EOSError(message, code), path_(std::move(path)), block_(block), holders_(std::move(holders)) {}

void RaiseFileInUse(const std::string& message, unsigned long code, const std::string& path, TFileBlock block,
                    const std::string& other) {
  std::string named = path;
  std::vector<TFileHolder> holders = FileHolders(path);
  if (holders.empty() && !other.empty()) {
    holders = FileHolders(other);
    if (!holders.empty()) named = other;
  }
  if (block == TFileBlock::Unknown && IsSharingViolation(code)) block = TFileBlock::InUse;
  std::string text = message;
  for (std::size_t i = 0; i < holders.size(); ++i)
    text += (i ? ", " : "; held by ") + holders[i].Name + " (" + std::to_string(holders[i].ProcessId) + ")";
  throw EFileInUse(text, code, named, block, std::move(holders));
}

}  // namespace kiv
