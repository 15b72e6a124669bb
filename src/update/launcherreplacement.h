#pragma once
// Putting a new launcher executable in place of an installed one that may be
// running. The launcher stays beside the client for the client's whole run,
// so a setup run over an installation (software distribution's /S, or the
// wizard) usually meets it running. Windows refuses to replace the name of a
// running image but lets it be renamed: the old executable is moved aside on
// the same volume, under the name the self-update uses for the one it swaps
// out, and the installed launcher's next start removes it
// (TLauncherSelfUpdate::ConfirmStart) once nothing runs it any more.

#include <string>

#include "platform/folderhandle.h"

namespace kiv {

// The name an executable `name` is moved aside to while it may still run.
std::string LauncherAsideName(const std::string& name);

// Moves the file `staged` of `folder` to `name` in the same folder, replacing
// the launcher there. When the launcher cannot be replaced but can be renamed
// (its image is running), it is moved to LauncherAsideName(name) first
// (replacing what an earlier swap left there) and put back when the new one
// cannot take its place. When it can be neither replaced nor renamed (a
// program holds it without sharing its deletion), the replacement is tried
// again for `waitMs` (MoveReplacingRetrying), then raises EFileInUse naming
// it. Raises EOSError for any other failure. On a failure the launcher at
// `name` is the one that was there and `staged` is left for the caller.
// True when the old launcher was moved aside; otherwise a file that an
// earlier swap left aside is removed when nothing runs it any more.
bool PlaceLauncherExecutable(const TFolderHandle& folder, const std::string& staged, const std::string& name,
                             unsigned waitMs);

}  // namespace kiv
