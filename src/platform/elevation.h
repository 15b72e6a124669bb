#pragma once
// Administrator rights: whether this process has them, and starting a program
// with them.

#include <cstdint>
#include <string>
#include <vector>

namespace kiv {

// Windows: the process token is elevated (an administrator with UAC, or UAC
// off). Elsewhere: the effective user is root.
bool IsProcessElevated();

// Starts `executable` with `arguments` with administrator rights and waits for
// it to end; returns its exit code (as TChildProcess::Wait reports it).
// Windows: ShellExecuteExW with the "runas" verb, which shows the consent
// prompt. Elsewhere: directly when already root, otherwise through pkexec.
// Raises EOSError when the program cannot be started, including when the
// user refuses the prompt (ERROR_CANCELLED on Windows).
std::int32_t RunElevated(const std::string& executable, const std::vector<std::string>& arguments);

// The same with the parameters given as one command-line text, passed on as
// they stand (the options of the launcher's own command line, whose last one
// takes the rest of the line). Elsewhere the text is split at blanks.
std::int32_t RunElevatedLine(const std::string& executable, const std::string& parameters);

}  // namespace kiv
