#include "platform/childprocess.h"

#include <windows.h>

#include <exception>
#include <mutex>
#include <thread>

#include "platform/commandline.h"
#include "platform/oserror.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {

struct TChildProcess::TImpl {
  TWinHandle process;
  DWORD id = 0;
  TWinHandle output;  // the parent's read ends
  TWinHandle error;
};

namespace {

// A pipe whose child end is inheritable and whose parent end is not.
void MakePipe(TWinHandle& parentEnd, TWinHandle& childEnd, bool childReads) {
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inheritable, 0)) RaiseLastOSError("Cannot create a pipe");
  parentEnd.Reset(childReads ? write : read);
  childEnd.Reset(childReads ? read : write);
  SetHandleInformation(parentEnd.Get(), HANDLE_FLAG_INHERIT, 0);
}

void ReadAll(HANDLE pipe, const TOutputSink& sink, std::mutex& lock, std::exception_ptr& failure) {
  char buffer[kChildOutputChunk];
  DWORD count = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) || GetLastError() == ERROR_MORE_DATA) {
    if (count == 0) continue;
    std::lock_guard<std::mutex> guard(lock);
    if (failure) continue;  // keep draining, drop the bytes
    try {
      sink(buffer, count);
    } catch (...) {
      failure = std::current_exception();
    }
  }
}

}  // namespace

TChildProcess::TChildProcess(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}
TChildProcess::~TChildProcess() = default;

std::unique_ptr<TChildProcess> TChildProcess::Start(const std::string& executable,
                                                    const std::vector<std::string>& arguments, TChildOutput output) {
  if (executable.empty()) RaiseOSError("Cannot start a program without a name", ERROR_FILE_NOT_FOUND);
  auto impl = std::make_unique<TImpl>();
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  TWinHandle childInput, childOutput, childError, parentInput;
  BOOL inherit = FALSE;
  if (output == TChildOutput::Pipes) {
    MakePipe(parentInput, childInput, true);
    MakePipe(impl->output, childOutput, false);
    MakePipe(impl->error, childError, false);
  } else if (output == TChildOutput::Discard) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    childInput.Reset(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                 OPEN_EXISTING, 0, nullptr));
    if (!childInput.Valid()) RaiseLastOSError("Cannot open the null device");
  }
  if (output != TChildOutput::Inherit) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput.Get();
    startup.hStdOutput = output == TChildOutput::Pipes ? childOutput.Get() : childInput.Get();
    startup.hStdError = output == TChildOutput::Pipes ? childError.Get() : childInput.Get();
    inherit = TRUE;
  }

  const std::wstring application = Widen(executable);
  std::wstring commandLine = Widen(BuildCommandLine(executable, arguments));
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr, &startup,
                      &info))
    RaiseLastOSError("Cannot start \"" + executable + "\"");
  CloseHandle(info.hThread);
  impl->process.Reset(info.hProcess);
  impl->id = info.dwProcessId;
  // The child ends now belong to the child alone; the parent's input end is
  // closed at once, so a child reading its input sees the end.
  return std::unique_ptr<TChildProcess>(new TChildProcess(std::move(impl)));
}

TProcessId TChildProcess::Id() const noexcept { return impl_->id; }

void TChildProcess::DrainOutput(const TOutputSink& sink) {
  if (!impl_->output.Valid() && !impl_->error.Valid()) return;
  std::mutex lock;
  std::exception_ptr failure;
  // Anonymous pipes cannot be read asynchronously: one reader thread per pipe.
  std::thread errorReader;
  if (impl_->error.Valid()) errorReader = std::thread([&] { ReadAll(impl_->error.Get(), sink, lock, failure); });
  if (impl_->output.Valid()) ReadAll(impl_->output.Get(), sink, lock, failure);
  if (errorReader.joinable()) errorReader.join();
  impl_->output.Reset();
  impl_->error.Reset();
  if (failure) std::rethrow_exception(failure);
}

void TChildProcess::ClosePipes() {
  impl_->output.Reset();
  impl_->error.Reset();
}

std::int32_t TChildProcess::Wait() {
  WaitForSingleObject(impl_->process.Get(), INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(impl_->process.Get(), &code)) RaiseLastOSError("Cannot read the exit code of a process");
  return static_cast<std::int32_t>(code);
}

}  // namespace kiv
