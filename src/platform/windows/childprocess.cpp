#include "platform/childprocess.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "platform/commandline.h"
#include "platform/oserror.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {

struct TChildProcess::TImpl {
  TWinHandle process;
  DWORD id = 0;
  TWinHandle output;  // the parent's read ends, opened for overlapped reading
  TWinHandle error;
};

namespace {

// A pipe for the child's input, whose child end is inheritable and whose
// parent end is not.
void MakeInputPipe(TWinHandle& parentEnd, TWinHandle& childEnd) {
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inheritable, 0)) RaiseLastOSError("Cannot create a pipe");
  parentEnd.Reset(write);
  childEnd.Reset(read);
  SetHandleInformation(parentEnd.Get(), HANDLE_FLAG_INHERIT, 0);
}

// A pipe for the child's output. Anonymous pipes cannot be read with a
// timeout, so this is a named pipe (only this process knows the name; the
// first-instance flag refuses one made beforehand by someone else) whose
// parent end is read overlapped and whose child end is an ordinary,
// inheritable, synchronous handle as programs expect.
void MakeOutputPipe(TWinHandle& parentEnd, TWinHandle& childEnd, const void* owner, int which) {
  const std::wstring name = L"\\\\.\\pipe\\kiv-launcher-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(reinterpret_cast<std::uintptr_t>(owner)) + L"-" + std::to_wstring(which);
  parentEnd.Reset(CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 65536, 0, nullptr));
  if (!parentEnd.Valid()) RaiseLastOSError("Cannot create a pipe");
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  childEnd.Reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0, nullptr));
  if (!childEnd.Valid()) RaiseLastOSError("Cannot create a pipe");
  if (!ConnectNamedPipe(parentEnd.Get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
    RaiseLastOSError("Cannot create a pipe");
}

// The list of handles a child may inherit, for STARTUPINFOEX.
class TInheritList {
 public:
  explicit TInheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) RaiseLastOSError("Cannot prepare a process start");
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list_);
      RaiseLastOSError("Cannot prepare a process start");
    }
  }
  ~TInheritList() { DeleteProcThreadAttributeList(list_); }
  TInheritList(const TInheritList&) = delete;
  TInheritList& operator=(const TInheritList&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST Get() const noexcept { return list_; }

 private:
  std::vector<HANDLE> handles_;  // must outlive the list
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// One overlapped read at a time on one output pipe. A read still under way
// is cancelled and awaited on destruction, so the buffer is never written
// after it is gone.
class TPipeReader {
 public:
  explicit TPipeReader(TWinHandle& pipe) : pipe_(pipe), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!event_.Valid()) RaiseLastOSError("Cannot wait for the output of a process");
  }
  ~TPipeReader() {
    if (!pending_) return;
    CancelIoEx(pipe_.Get(), &overlapped_);
    DWORD ignored = 0;
    GetOverlappedResult(pipe_.Get(), &overlapped_, &ignored, TRUE);
  }
  TPipeReader(const TPipeReader&) = delete;
  TPipeReader& operator=(const TPipeReader&) = delete;

  bool Open() const noexcept { return pipe_.Valid(); }
  HANDLE Event() const noexcept { return event_.Get(); }

  // Starts a read unless one is under way; a pipe found at its end is closed.
  void Start() {
    if (pending_ || !pipe_.Valid()) return;
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_.Get();
    if (ReadFile(pipe_.Get(), buffer_, sizeof buffer_, nullptr, &overlapped_) || GetLastError() == ERROR_IO_PENDING) {
      pending_ = true;
      return;
    }
    pipe_.Reset();
  }

  // Hands a finished read to `deliver`; does nothing while it is under way.
  template <typename Deliver>
  void Finish(Deliver deliver) {
    if (!pending_) return;
    DWORD count = 0;
    if (GetOverlappedResult(pipe_.Get(), &overlapped_, &count, FALSE) || GetLastError() == ERROR_MORE_DATA) {
      pending_ = false;
      if (count > 0) deliver(buffer_, static_cast<std::size_t>(count));
      return;
    }
    if (GetLastError() == ERROR_IO_INCOMPLETE) return;
    pending_ = false;
    pipe_.Reset();  // the end of the pipe, or a failure that reads would only repeat
  }

 private:
  TWinHandle& pipe_;
  TWinHandle event_;
  OVERLAPPED overlapped_ = {};
  bool pending_ = false;
  char buffer_[kChildOutputChunk];
};

}  // namespace

TChildProcess::TChildProcess(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}
TChildProcess::~TChildProcess() = default;

std::unique_ptr<TChildProcess> TChildProcess::Start(const std::string& executable,
                                                    const std::vector<std::string>& arguments, TChildOutput output) {
  if (executable.empty()) RaiseOSError("Cannot start a program without a name", ERROR_FILE_NOT_FOUND);
  auto impl = std::make_unique<TImpl>();
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  TWinHandle childInput, childOutput, childError, parentInput;
  std::vector<HANDLE> inherited;
  if (output == TChildOutput::Pipes) {
    MakeInputPipe(parentInput, childInput);
    MakeOutputPipe(impl->output, childOutput, impl.get(), 1);
    MakeOutputPipe(impl->error, childError, impl.get(), 2);
    inherited = {childInput.Get(), childOutput.Get(), childError.Get()};
  } else if (output == TChildOutput::Discard) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    childInput.Reset(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                 OPEN_EXISTING, 0, nullptr));
    if (!childInput.Valid()) RaiseLastOSError("Cannot open the null device");
    inherited = {childInput.Get()};
  }
  // Only the standard handles are inherited: any other inheritable handle
  // that this process holds (one a library opened, say) stays here.
  std::unique_ptr<TInheritList> inheritList;
  DWORD flags = 0;
  BOOL inherit = FALSE;
  if (output != TChildOutput::Inherit) {
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childInput.Get();
    startup.StartupInfo.hStdOutput = output == TChildOutput::Pipes ? childOutput.Get() : childInput.Get();
    startup.StartupInfo.hStdError = output == TChildOutput::Pipes ? childError.Get() : childInput.Get();
    inheritList = std::make_unique<TInheritList>(inherited);
    startup.lpAttributeList = inheritList->Get();
    flags = EXTENDED_STARTUPINFO_PRESENT;
    inherit = TRUE;
  }

  const std::wstring application = Widen(executable);
  std::wstring commandLine = Widen(BuildCommandLine(executable, arguments));
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, inherit, flags, nullptr, nullptr,
                      &startup.StartupInfo, &info))
    RaiseLastOSError("Cannot start \"" + executable + "\"");
  CloseHandle(info.hThread);
  impl->process.Reset(info.hProcess);
  impl->id = info.dwProcessId;
  // The child ends now belong to the child alone; the parent's input end is
  // closed at once, so a child reading its input sees the end.
  return std::unique_ptr<TChildProcess>(new TChildProcess(std::move(impl)));
}

TProcessId TChildProcess::Id() const noexcept { return impl_->id; }

void TChildProcess::DrainOutput(const TOutputSink& sink, std::chrono::milliseconds afterExit) {
  using Clock = std::chrono::steady_clock;
  std::exception_ptr failure;
  const auto deliver = [&](const char* data, std::size_t size) {
    if (failure) return;  // keep draining, drop the bytes
    try {
      sink(data, size);
    } catch (...) {
      failure = std::current_exception();
    }
  };
  {
    TPipeReader readers[2] = {TPipeReader(impl_->output), TPipeReader(impl_->error)};
    bool ended = false;
    Clock::time_point deadline;
    for (;;) {
      std::vector<HANDLE> waits;
      for (TPipeReader& reader : readers) {
        reader.Start();
        if (reader.Open()) waits.push_back(reader.Event());
      }
      if (waits.empty()) break;
      DWORD timeout = INFINITE;
      if (ended) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        timeout = static_cast<DWORD>(left);
      } else {
        waits.push_back(impl_->process.Get());  // last: output that is ready is read first
      }
      const DWORD result = WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, timeout);
      if (result == WAIT_TIMEOUT) break;
      if (result == WAIT_FAILED) RaiseLastOSError("Cannot wait for the output of a process");
      if (!ended && WaitForSingleObject(impl_->process.Get(), 0) == WAIT_OBJECT_0) {
        ended = true;
        deadline = Clock::now() + afterExit;
      }
      for (TPipeReader& reader : readers) reader.Finish(deliver);
    }
  }
  ClosePipes();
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
