#pragma once
// A child process started with an argument list, optionally with its standard
// output and error connected to pipes that the parent drains.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/processlist.h"

namespace kiv {

// Where the child's standard output and error go.
enum class TChildOutput {
  Inherit,  // the parent's standard handles
  Pipes,    // two pipes the parent reads with DrainOutput; standard input is an empty pipe
  Discard,  // the null device; standard input too
};

// Receives one chunk of output (at most kChildOutputChunk bytes).
using TOutputSink = std::function<void(const char* data, std::size_t size)>;

constexpr std::size_t kChildOutputChunk = 4096;

// How long DrainOutput goes on reading after the child has ended: what it
// wrote just before its end still arrives, while a process it started and
// that kept its output open cannot hold the parent for as long as it lives.
constexpr std::chrono::milliseconds kChildOutputGrace{3000};

class TChildProcess {
 public:
  // Starts `executable` with `arguments` (not including the program itself),
  // the parent's working folder and environment. On Windows the command line
  // is BuildCommandLine(executable, arguments) and the executable path is
  // used as it is, without a search. Raises EOSError carrying the system's
  // error number and text when the process cannot be started.
  // The child inherits no handle or descriptor of the parent beyond its
  // standard input, output and error (Windows: an explicit handle list;
  // elsewhere every other descriptor is closed in the child).
  static std::unique_ptr<TChildProcess> Start(const std::string& executable, const std::vector<std::string>& arguments,
                                              TChildOutput output);

  // Lets the child go: one that still runs goes on running, neither ended nor
  // awaited (KillProcess(Id()) first where it must not outlive this object).
  // The parent's ends of the output pipes are closed, so the child's further
  // writes to them fail (outside Windows with SIGPIPE, which ends a child that
  // does not ignore it). Outside Windows a child that has already ended is
  // reaped here; one that ends later stays a zombie until this process ends.
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  TProcessId Id() const noexcept;

  // Only for TChildOutput::Pipes: reads standard output and standard error at
  // the same time, so that neither can fill up and stall the child, until both
  // have reached their end (every holder of their write ends has closed them)
  // or the child itself has ended `afterExit` ago, whichever comes first: a
  // process the child started may hold the pipes open long after the child.
  // The parent's ends are closed on return. Each chunk is handed to `sink` in
  // the order it was read, one at a time (calls never overlap). When the sink
  // raises, later chunks are read and dropped, so the child still never
  // blocks, and the first exception is rethrown at the end. Raises EOSError
  // when the system cannot wait for the pipes or the child (the pipes are
  // closed then too).
  void DrainOutput(const TOutputSink& sink, std::chrono::milliseconds afterExit = kChildOutputGrace);

  // Closes the parent's ends of the output pipes without reading them: the
  // child's further writes fail instead of blocking.
  void ClosePipes();

  // Waits until the child has ended and returns its exit status as a signed
  // 32-bit number: the value the system reports on Windows; outside Windows
  // the exit status 0..255, or 128 + the signal number for a child ended by a signal.
  // Raises EOSError when the system cannot wait for it.
  std::int32_t Wait();

  // Whether the child has ended, without waiting (its status is then what
  // Wait gives at once). Raises EOSError when the system cannot tell.
  bool Ended();

  // The process and the parent's pipe ends, defined by each system's half
  // (childprocessimpl.h), which alone can destroy it.
  struct TImpl;
  struct TImplDelete {
    void operator()(TImpl* impl) const noexcept;
  };

 private:
  explicit TChildProcess(std::unique_ptr<TImpl, TImplDelete> impl);
  std::unique_ptr<TImpl, TImplDelete> impl_;
};

}  // namespace kiv
