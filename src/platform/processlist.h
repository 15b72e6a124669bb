#pragma once
// The running processes: find one by its executable's full path, end one.

#include <cstdint>
#include <string>

namespace kiv {

// A process id; 0 means none.
using TProcessId = std::uint32_t;

// The id of a running process whose image is the file `executablePath` (a
// full path). The image's full path is compared, never its file name alone:
// a program of the same name in another folder is someone else's, not ours
// to end. Paths are compared as SameImagePath compares them. When several
// match, the last one in the system's list wins. 0 when none matches or the
// list cannot be taken; a process whose image path cannot be read is never
// taken for a match. Only the caller's own processes are considered: another
// user's client is not ours to find or end.
// Windows: the Toolhelp process snapshot, narrowed by the image's file name,
// then QueryFullProcessImageNameW; same session (ProcessIdToSessionId) and,
// where the process's token can be read, the same user SID. Elsewhere: /proc,
// the image being the target of /proc/<pid>/exe, with the same effective user
// id; ended processes not yet reaped (zombies) have no image and never match.
TProcessId FindProcessByName(const std::string& executablePath);

// True when `image` (a running program's full path) and `executablePath`
// name the same file: equal under FileNameKey (platform/filewalk.h: "\" and
// "/" alike, letter case ignored on Windows, a "\\?\" prefix aside), or
// equal once every link on either path is resolved.
bool SameImagePath(const std::string& image, const std::string& executablePath);

// Asks the system to end the process (Windows: TerminateProcess with exit
// code 0; elsewhere: SIGKILL). Does not wait for it to end. Does nothing for
// id 0, for an id that is no process's (any more) and for a process that has
// already ended. Raises EOSError when the process exists, still runs and
// cannot be ended (another user's, or one of higher rights: access denied).
void KillProcess(TProcessId processId);

}  // namespace kiv
