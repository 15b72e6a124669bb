#include "platform/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <utility>

#include "platform/oserror.h"
#include "platform/posix/fd.h"

extern char** environ;

namespace kiv {
namespace {

// The parent's end and the child's end; both close on exec, the child's end is
// put in place by dup2, which clears the flag on the copy.
void MakePipe(TFd& parentEnd, TFd& childEnd, bool childReads) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) RaiseLastOSError("Cannot create a pipe");
  parentEnd.Reset(childReads ? fds[1] : fds[0]);
  childEnd.Reset(childReads ? fds[0] : fds[1]);
}

class TSpawnActions {
 public:
  TSpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~TSpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  TSpawnActions(const TSpawnActions&) = delete;
  TSpawnActions& operator=(const TSpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// A descriptor that polls readable once the process has ended, so that the
// drain sleeps until output or the end arrives. Invalid on kernels without
// pidfd_open; the drain then looks at the child every kEndCheckMs instead.
TFd OpenProcessFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return TFd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
#else
  (void)pid;
  return TFd();
#endif
}

constexpr int kEndCheckMs = 100;

std::int32_t ExitStatus(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

struct TChildProcess::TImpl {
  pid_t pid = 0;
  bool reaped = false;
  std::int32_t exitCode = 0;
  TFd output;
  TFd error;
  TFd ended;  // the pidfd, Pipes only

  // Collects the child's exit status if it has ended; true once it has.
  bool Reaped() {
    if (reaped) return true;
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    if (result != pid) return false;
    reaped = true;
    exitCode = ExitStatus(status);
    return true;
  }
};

TChildProcess::TChildProcess(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}

TChildProcess::~TChildProcess() {
  // Collect an ended child so it does not stay a zombie; a running one is left alone.
  if (!impl_->reaped) waitpid(impl_->pid, nullptr, WNOHANG);
}

std::unique_ptr<TChildProcess> TChildProcess::Start(const std::string& executable,
                                                    const std::vector<std::string>& arguments, TChildOutput output) {
  if (executable.empty()) RaiseOSError("Cannot start a program without a name", ENOENT);
  auto impl = std::make_unique<TImpl>();
  TSpawnActions actions;
  TFd childInput, childOutput, childError, parentInput;
  if (output == TChildOutput::Pipes) {
    MakePipe(parentInput, childInput, true);
    MakePipe(impl->output, childOutput, false);
    MakePipe(impl->error, childError, false);
    posix_spawn_file_actions_adddup2(actions.Get(), childInput.Get(), 0);
    posix_spawn_file_actions_adddup2(actions.Get(), childOutput.Get(), 1);
    posix_spawn_file_actions_adddup2(actions.Get(), childError.Get(), 2);
  } else if (output == TChildOutput::Discard) {
    posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(actions.Get(), 0, 1);
    posix_spawn_file_actions_adddup2(actions.Get(), 0, 2);
  }

  // Last, after the standard ones are in place: descriptors the launcher
  // opened without close-on-exec (its log, files of libraries) must not live
  // on in the client and whatever it starts.
  posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3);

  std::vector<std::string> args;
  args.reserve(arguments.size() + 1);
  args.push_back(executable);
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const int result = posix_spawn(&impl->pid, executable.c_str(), actions.Get(), nullptr, argv.data(), environ);
  if (result != 0) RaiseOSError("Cannot start \"" + executable + "\"", static_cast<unsigned long>(result));
  if (output == TChildOutput::Pipes) impl->ended = OpenProcessFd(impl->pid);
  // The parent's input end closes here: a child reading its input sees the end.
  return std::unique_ptr<TChildProcess>(new TChildProcess(std::move(impl)));
}

TProcessId TChildProcess::Id() const noexcept { return static_cast<TProcessId>(impl_->pid); }

void TChildProcess::DrainOutput(const TOutputSink& sink, std::chrono::milliseconds afterExit) {
  using Clock = std::chrono::steady_clock;
  std::exception_ptr failure;
  std::optional<Clock::time_point> deadline;  // set once the child has ended
  char buffer[kChildOutputChunk];
  while (impl_->output.Valid() || impl_->error.Valid()) {
    if (!deadline && impl_->Reaped()) {
      deadline = Clock::now() + afterExit;
      impl_->ended.Reset();
    }
    int timeout = impl_->ended.Valid() ? -1 : kEndCheckMs;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) break;
      timeout = static_cast<int>(std::min<long long>(left, 60000));
    }
    pollfd fds[3] = {
        {impl_->output.Get(), POLLIN, 0}, {impl_->error.Get(), POLLIN, 0}, {impl_->ended.Get(), POLLIN, 0}};
    if (poll(fds, 3, timeout) < 0) {
      if (errno == EINTR) continue;
      RaiseLastOSError("Cannot wait for the output of a process");
    }
    TFd* pipes[2] = {&impl_->output, &impl_->error};
    for (int i = 0; i < 2; ++i) {
      if (!pipes[i]->Valid() || fds[i].revents == 0) continue;
      const ssize_t count = read(pipes[i]->Get(), buffer, sizeof buffer);
      if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (count <= 0) {
        pipes[i]->Reset();
        continue;
      }
      if (failure) continue;  // keep draining, drop the bytes
      try {
        sink(buffer, static_cast<std::size_t>(count));
      } catch (...) {
        failure = std::current_exception();
      }
    }
  }
  ClosePipes();
  if (failure) std::rethrow_exception(failure);
}

void TChildProcess::ClosePipes() {
  impl_->output.Reset();
  impl_->error.Reset();
  impl_->ended.Reset();
}

std::int32_t TChildProcess::Wait() {
  if (impl_->reaped) return impl_->exitCode;
  int status = 0;
  while (waitpid(impl_->pid, &status, 0) < 0) {
    if (errno != EINTR) RaiseLastOSError("Cannot wait for a process");
  }
  impl_->reaped = true;
  impl_->exitCode = ExitStatus(status);
  return impl_->exitCode;
}

}  // namespace kiv
