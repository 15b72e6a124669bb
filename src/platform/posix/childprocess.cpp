#include "platform/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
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

}  // namespace

struct TChildProcess::TImpl {
  pid_t pid = 0;
  bool reaped = false;
  std::int32_t exitCode = 0;
  TFd output;
  TFd error;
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

  std::vector<std::string> args;
  args.reserve(arguments.size() + 1);
  args.push_back(executable);
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const int result = posix_spawn(&impl->pid, executable.c_str(), actions.Get(), nullptr, argv.data(), environ);
  if (result != 0) RaiseOSError("Cannot start \"" + executable + "\"", static_cast<unsigned long>(result));
  // The parent's input end closes here: a child reading its input sees the end.
  return std::unique_ptr<TChildProcess>(new TChildProcess(std::move(impl)));
}

TProcessId TChildProcess::Id() const noexcept { return static_cast<TProcessId>(impl_->pid); }

void TChildProcess::DrainOutput(const TOutputSink& sink) {
  std::exception_ptr failure;
  char buffer[kChildOutputChunk];
  while (impl_->output.Valid() || impl_->error.Valid()) {
    pollfd fds[2] = {{impl_->output.Get(), POLLIN, 0}, {impl_->error.Get(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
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
  if (failure) std::rethrow_exception(failure);
}

void TChildProcess::ClosePipes() {
  impl_->output.Reset();
  impl_->error.Reset();
}

std::int32_t TChildProcess::Wait() {
  if (impl_->reaped) return impl_->exitCode;
  int status = 0;
  while (waitpid(impl_->pid, &status, 0) < 0) {
    if (errno != EINTR) RaiseLastOSError("Cannot wait for a process");
  }
  impl_->reaped = true;
  impl_->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  return impl_->exitCode;
}

}  // namespace kiv
