#pragma once
// The operating system's half of TChildProcess: starting the process, reading
// its pipes, waiting for it, letting it go. Each call only makes the system's
// calls; what is checked before a start, how long output is read, what a
// failing sink does and what destruction does are decided once, in
// childprocess.cpp. Only the platform layer includes this.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/childprocess.h"

namespace kiv {

using TChildImpl = TChildProcess::TImpl;
using TChildImplPtr = std::unique_ptr<TChildImpl, TChildProcess::TImplDelete>;

// The system's error number for a file that does not exist.
unsigned long NoSuchFileCode() noexcept;

// Starts the process as TChildProcess::Start describes (the name is not
// empty). Raises EOSError when it cannot be started.
TChildImplPtr SpawnChild(const std::string& executable, const std::vector<std::string>& arguments, TChildOutput output);

TProcessId ChildId(const TChildImpl& child) noexcept;

// Whether the parent's end of either output pipe is still open.
bool ChildPipesOpen(const TChildImpl& child) noexcept;

// Waits until an open output pipe has something to read or has reached its
// end, or, when `watchEnd`, the child ends, or `timeout` has passed (none: no
// limit); may also return early. Each chunk read is handed to `deliver`, one at
// a time; a pipe found at its end, or failing to read, is closed. Raises
// EOSError when the wait itself fails.
void AwaitChildOutput(TChildImpl& child, std::optional<std::chrono::milliseconds> timeout, bool watchEnd,
                      const TOutputSink& deliver);

// Whether the child has ended, without waiting. Raises EOSError when the
// system cannot tell.
bool ChildEnded(TChildImpl& child);

// Closes the parent's ends of the output pipes; a read under way is cancelled
// and awaited first.
void CloseChildPipes(TChildImpl& child) noexcept;

// Waits until the child has ended; its exit status as TChildProcess::Wait
// gives it. Raises EOSError when the wait fails.
std::int32_t WaitChild(TChildImpl& child);

// Lets go of the child without ending it or waiting for it.
void ReleaseChild(TChildImpl& child) noexcept;

}  // namespace kiv
