#pragma once
// A file in the client folder that could not be replaced or deleted within
// the time the caller allowed, because another program holds it or its
// attributes forbid it. Derives from EOSError, so code that handles a failed
// system call still handles this one; the facts it carries let the layers
// above tell the user which file it is and, where the system can tell, what
// holds it (the texts for the user are in the message catalogue; Message()
// is the system's, for the log).

#include <string>
#include <vector>

#include "platform/fileholders.h"
#include "platform/oserror.h"

namespace kiv {

// What kept the file as it was.
enum class TFileBlock {
  Unknown,    // refused (access denied, busy) without a cause the system names
  InUse,      // a sharing or lock violation: another program has it open
  ReadOnly,   // a read-only attribute that was not ours to clear (another user's file)
  Immutable,  // an immutable or append-only attribute (POSIX), never cleared here
};

class EFileInUse : public EOSError {
 public:
  EFileInUse(TMessage message, unsigned long code, std::string path, TFileBlock block,
             std::vector<TFileHolder> holders);
  std::string ClassName() const override { return "EFileInUse"; }
  // The file that could not be replaced or deleted (its path, for messages).
  const std::string& Path() const noexcept { return path_; }
  TFileBlock Block() const noexcept { return block_; }
  // Who holds it open, as far as the system can tell; often empty.
  const std::vector<TFileHolder>& Holders() const noexcept { return holders_; }

 private:
  std::string path_;
  TFileBlock block_;
  std::vector<TFileHolder> holders_;
};

// Raises EFileInUse for `path` after the last attempt failed with `code`;
// `message` is that attempt's (an EOSError's Said()), to which the
// holders are added when known. The holders are looked up here: those of
// `path`, or when none is known those of `other` (the second file of a
// rename, "" for none), which is then the file named. An InUse block is
// told from the code when the caller knows no other cause (`block` Unknown).
[[noreturn]] void RaiseFileInUse(const TMessage& message, unsigned long code, const std::string& path,
                                 TFileBlock block = TFileBlock::Unknown, const std::string& other = std::string());

}  // namespace kiv
