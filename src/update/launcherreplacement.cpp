#include "update/launcherreplacement.h"

#include "platform/fileinuse.h"
#include "platform/fileretry.h"
#include "platform/oserror.h"

namespace kiv {
namespace {

// MoveReplacing within `folder`; false when refused in a way that may pass
// or that another rename may get round (IsFileBusyError).
bool TryMove(const TFolderHandle& folder, const std::string& from, const std::string& to) {
  try {
    folder.MoveReplacing(from, folder, to);
    return true;
  } catch (const EOSError& error) {
    if (!IsFileBusyError(error.Code())) throw;
  }
  return false;
}

}  // namespace

std::string LauncherAsideName(const std::string& name) { return name + ".kivold"; }

bool PlaceLauncherExecutable(const TFolderHandle& folder, const std::string& staged, const std::string& name,
                             unsigned waitMs) {
  const std::string aside = LauncherAsideName(name);
  // What an earlier swap left aside goes once nothing runs it: the setup may
  // write a folder for all users that the launcher's own start, run by a
  // user, may not clean.
  const auto replaced = [&] {
    unsigned long ignored = 0;
    if (folder.KindOf(aside) == TPathKind::File) folder.TryDelete(aside, ignored);
    return false;
  };
  if (TryMove(folder, staged, name)) return replaced();
  // A read-only launcher is replaced, not moved aside: the next start could
  // not remove it there.
  TFileBlock block = TFileBlock::Unknown;
  if (ClearOwnReadOnly(folder, name, block) && TryMove(folder, staged, name)) return replaced();
  // Only a file goes aside; a folder at the name is for the retries to report.
  if (folder.KindOf(name) != TPathKind::File || !TryMove(folder, name, aside)) {
    // Held without its deletion shared (a scanner, a backup): that passes,
    // or the error names what holds it.
    MoveReplacingRetrying(folder, staged, folder, name, waitMs);
    return replaced();
  }
  try {
    folder.MoveReplacing(staged, folder, name);
  } catch (...) {
    folder.MoveReplacing(aside, folder, name);
    throw;
  }
  return true;
}

}  // namespace kiv
