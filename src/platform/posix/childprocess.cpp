#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/childprocessimpl.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/posix/fd.h"

extern char** environ;

namespace kiv {
namespace {

// The parent's end and the child's end; both close on exec, the child's end is
// put in place by dup2, which clears the flag on the copy.
void MakePipe(TFd& parentEnd, TFd& childEnd, bool childReads) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) RaiseLastOSError(MessageText("scannotprepareprocess"));
  parentEnd.Reset(childReads ? fds[1] : fds[0]);
  childEnd.Reset(childReads ? fds[0] : fds[1]);
}

// The posix_spawn functions return their error number instead of setting errno.
void CheckSpawnCall(int result) {
  if (result != 0) RaiseOSError(MessageText("scannotprepareprocess"), static_cast<unsigned long>(result));
}

class TSpawnActions {
 public:
  TSpawnActions() { CheckSpawnCall(posix_spawn_file_actions_init(&actions_)); }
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

// Longer waits are made in several polls (its timeout is an int of milliseconds).
constexpr long long kLongestPollMs = 60000;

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

  void Reap(int status) {
    reaped = true;
    exitCode = ExitStatus(status);
    ended.Reset();
  }
};

void TChildProcess::TImplDelete::operator()(TImpl* impl) const noexcept { std::default_delete<TImpl>()(impl); }

unsigned long NoSuchFileCode() noexcept { return ENOENT; }

TChildImplPtr SpawnChild(const std::string& executable, const std::vector<std::string>& arguments,
                         TChildOutput output) {
  TChildImplPtr impl(new TChildImpl);
  TSpawnActions actions;
  TFd childInput, childOutput, childError, parentInput;
  if (output == TChildOutput::Pipes) {
    MakePipe(parentInput, childInput, true);
    MakePipe(impl->output, childOutput, false);
    MakePipe(impl->error, childError, false);
    CheckSpawnCall(posix_spawn_file_actions_adddup2(actions.Get(), childInput.Get(), 0));
    CheckSpawnCall(posix_spawn_file_actions_adddup2(actions.Get(), childOutput.Get(), 1));
    CheckSpawnCall(posix_spawn_file_actions_adddup2(actions.Get(), childError.Get(), 2));
  } else if (output == TChildOutput::Discard) {
    CheckSpawnCall(posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDWR, 0));
    CheckSpawnCall(posix_spawn_file_actions_adddup2(actions.Get(), 0, 1));
    CheckSpawnCall(posix_spawn_file_actions_adddup2(actions.Get(), 0, 2));
  }

  // Last, after the standard ones are in place: descriptors the launcher
  // opened without close-on-exec (its log, files of libraries) must not live
  // on in the client and whatever it starts.
  CheckSpawnCall(posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3));

  std::vector<std::string> args;
  args.reserve(arguments.size() + 1);
  args.push_back(executable);
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const int result = posix_spawn(&impl->pid, executable.c_str(), actions.Get(), nullptr, argv.data(), environ);
  if (result != 0) RaiseOSError(MessageText("scannotstart", {executable}), static_cast<unsigned long>(result));
  if (output == TChildOutput::Pipes) impl->ended = OpenProcessFd(impl->pid);
  // The parent's input end closes here: a child reading its input sees the end.
  return impl;
}

TProcessId ChildId(const TChildImpl& child) noexcept { return static_cast<TProcessId>(child.pid); }

bool ChildPipesOpen(const TChildImpl& child) noexcept { return child.output.Valid() || child.error.Valid(); }

void AwaitChildOutput(TChildImpl& child, std::optional<std::chrono::milliseconds> timeout, bool watchEnd,
                      const TOutputSink& deliver) {
  long long waitMs = timeout ? std::min<long long>(timeout->count(), kLongestPollMs) : -1;
  if (watchEnd && !child.ended.Valid()) waitMs = waitMs < 0 ? kEndCheckMs : std::min<long long>(waitMs, kEndCheckMs);
  pollfd fds[3] = {
      {child.output.Get(), POLLIN, 0}, {child.error.Get(), POLLIN, 0}, {watchEnd ? child.ended.Get() : -1, POLLIN, 0}};
  if (poll(fds, 3, static_cast<int>(waitMs)) < 0) {
    if (errno == EINTR) return;
    RaiseLastOSError(MessageText("scannotwaitprocess"));
  }
  char buffer[kChildOutputChunk];
  TFd* pipes[2] = {&child.output, &child.error};
  for (int i = 0; i < 2; ++i) {
    if (!pipes[i]->Valid() || fds[i].revents == 0) continue;
    const ssize_t count = read(pipes[i]->Get(), buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) {
      pipes[i]->Reset();  // the end of the pipe, or a failure that reads would only repeat
      continue;
    }
    deliver(buffer, static_cast<std::size_t>(count));
  }
}

bool ChildEnded(TChildImpl& child) {
  if (child.reaped) return true;
  int status = 0;
  pid_t result;
  while ((result = waitpid(child.pid, &status, WNOHANG)) < 0) {
    if (errno != EINTR) RaiseLastOSError(MessageText("scannotwaitprocess"));
  }
  if (result != child.pid) return false;
  child.Reap(status);
  return true;
}

void CloseChildPipes(TChildImpl& child) noexcept {
  child.output.Reset();
  child.error.Reset();
  child.ended.Reset();
}

std::int32_t WaitChild(TChildImpl& child) {
  if (child.reaped) return child.exitCode;
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0) {
    if (errno != EINTR) RaiseLastOSError(MessageText("scannotwaitprocess"));
  }
  child.Reap(status);
  return child.exitCode;
}

void ReleaseChild(TChildImpl& child) noexcept {
  // An ended child is collected so that it does not stay a zombie; a running
  // one is not waited for, and nothing more can be done here if this fails.
  if (!child.reaped) waitpid(child.pid, nullptr, WNOHANG);
}

}  // namespace kiv
