#pragma once
// The running processes: find one by its executable name, end one.

#include <cstdint>
#include <string>

namespace kiv {

// A process id; 0 means none.
using TProcessId = std::uint32_t;

// The id of a running process whose image file name, or the part of it after
// the last folder separator, equals `executableName`, comparing the ASCII
// letters without regard to case and everything else exactly. When several
// match, the last one in the system's list wins. 0 when none matches or the
// list cannot be taken. Only the caller's own processes are considered:
// another user's client is not ours to find or end.
// Windows: same session (ProcessIdToSessionId) and, where the process's token
// can be read, the same user SID. Elsewhere: the same effective user id.
// Windows: the Toolhelp process snapshot. Elsewhere: /proc, the image being
// the target of /proc/<pid>/exe (or argv[0] when that cannot be read); ended
// processes not yet reaped (zombies) have no image and never match.
TProcessId FindProcessByName(const std::string& executableName);

// Asks the system to end the process (Windows: TerminateProcess with exit
// code 0; elsewhere: SIGKILL). Does not wait for it to end. Does nothing for
// id 0, for an id that is no process's (any more) and for a process that has
// already ended. Raises EOSError when the process exists, still runs and
// cannot be ended (another user's, or one of higher rights: access denied).
void KillProcess(TProcessId processId);

// True when both names are equal with ASCII letters compared without regard to case.
bool SameProcessName(const std::string& a, const std::string& b);

}  // namespace kiv
