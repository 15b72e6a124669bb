/*
 * Raises EFileInUse naming the programs that hold a file, looked up at the moment of the failure.
 */
#include "platform/fileinuse.h"

#include "platform/fileretry.h"

namespace kiv {

EFileInUse::EFileInUse(TMessage message, unsigned long code, std::string path, TFileBlock block,
                       std::vector<TFileHolder> holders)
    : EOSError(std::move(message), code), path_(std::move(path)), block_(block), holders_(std::move(holders)) {}

void RaiseFileInUse(const TMessage& message, unsigned long code, const std::string& path, TFileBlock block,
                    const std::string& other) {
  std::string named = path;
  std::vector<TFileHolder> holders = FileHolders(path);
  // When nothing holds path, the other file is tried and, if held, becomes the file the error
  // names.
  if (holders.empty() && !other.empty()) {
    holders = FileHolders(other);
    if (!holders.empty()) named = other;
  }
  // An unknown block becomes InUse only when the system's code is a sharing violation.
  if (block == TFileBlock::Unknown && IsSharingViolation(code)) block = TFileBlock::InUse;
  TMessage held;
  for (std::size_t i = 0; i < holders.size(); ++i) {
    if (i > 0) held += ", ";
    held += MessageText("sfileholder", {holders[i].Name, std::to_string(holders[i].ProcessId)});
  }
  // Without holders the message is left as given.
  throw EFileInUse(holders.empty() ? message : MessageText("sfileheldby", {message, held}), code, named, block,
                   std::move(holders));
}

}  // namespace kiv
