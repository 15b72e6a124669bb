#pragma once
// Standard output and error of a windowed program. A Windows GUI program
// started from a console has none: its output would be lost.

namespace kiv {

// Windows: when the process has no standard error, attaches to the console of
// the parent process (if it has one) and points stdout and stderr at it.
// Handles a caller redirected (a deployment tool capturing the output) are
// kept. Elsewhere: nothing to do.
void AttachParentConsole();

}  // namespace kiv
