/*
 * Builds TChildProcess on the per-system calls of childprocessimpl.h: Start rejects an empty name,
 * DrainOutput repeats AwaitChildOutput until both pipes close or a grace period after the child's
 * end runs out, and destruction closes the pipes before releasing the child.
 */
#include "platform/childprocess.h"

#include <exception>
#include <optional>
#include <utility>

#include "platform/childprocessimpl.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"

namespace kiv {

TChildProcess::TChildProcess(TChildImplPtr impl) : impl_(std::move(impl)) {}

TChildProcess::~TChildProcess() {
  ClosePipes();
  ReleaseChild(*impl_);
}

std::unique_ptr<TChildProcess> TChildProcess::Start(const std::string& executable,
                                                    const std::vector<std::string>& arguments, TChildOutput output) {
  // Both systems would otherwise go looking for a program of no name (a
  // search, or the folder itself); the answer is the same every time.
  if (executable.empty()) RaiseOSError(MessageText("scannotstart", {""}), NoSuchFileCode());
  return std::unique_ptr<TChildProcess>(new TChildProcess(SpawnChild(executable, arguments, output)));
}

TProcessId TChildProcess::Id() const noexcept { return ChildId(*impl_); }

void TChildProcess::DrainOutput(const TOutputSink& sink, std::chrono::milliseconds afterExit) {
  using Clock = std::chrono::steady_clock;
  std::exception_ptr failure;
  // The sink's first exception is kept and later chunks are dropped, so reading goes on and the
  // child never blocks on a full pipe.
  const TOutputSink deliver = [&](const char* data, std::size_t size) {
    if (failure) return;  // keep draining, drop the bytes
    try {
      sink(data, size);
    } catch (...) {
      failure = std::current_exception();
    }
  };
  try {
    std::optional<Clock::time_point> deadline;  // set once the child has ended
    while (ChildPipesOpen(*impl_)) {
      // The deadline is set once, at the first pass that finds the child ended: with afterExit
      // 3000 ms, reading stops 3000 ms later even if the pipes stay open.
      if (!deadline && ChildEnded(*impl_)) deadline = Clock::now() + afterExit;
      std::optional<std::chrono::milliseconds> timeout;
      if (deadline) {
        // Rounded up, so a remainder of 0.4 ms waits 1 ms rather than 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
        if (left.count() <= 0) break;
        timeout = left;
      }
      AwaitChildOutput(*impl_, timeout, !deadline, deliver);
    }
  } catch (...) {
    ClosePipes();
    throw;
  }
  ClosePipes();
  if (failure) std::rethrow_exception(failure);
}

void TChildProcess::ClosePipes() { CloseChildPipes(*impl_); }

std::int32_t TChildProcess::Wait() { return WaitChild(*impl_); }

bool TChildProcess::Ended() { return ChildEnded(*impl_); }

}  // namespace kiv
