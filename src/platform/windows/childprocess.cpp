#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/childprocessimpl.h"
#include "platform/commandline.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {

namespace {

// A pipe for the child's input, whose child end is inheritable and whose
// parent end is not.
void MakeInputPipe(TWinHandle& parentEnd, TWinHandle& childEnd) {
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inheritable, 0)) RaiseLastOSError(MessageText("scannotprepareprocess"));
  parentEnd.Reset(write);
  childEnd.Reset(read);
  if (!SetHandleInformation(parentEnd.Get(), HANDLE_FLAG_INHERIT, 0))
    RaiseLastOSError(MessageText("scannotprepareprocess"));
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
  if (!parentEnd.Valid()) RaiseLastOSError(MessageText("scannotprepareprocess"));
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  childEnd.Reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0, nullptr));
  if (!childEnd.Valid()) RaiseLastOSError(MessageText("scannotprepareprocess"));
  if (!ConnectNamedPipe(parentEnd.Get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
    RaiseLastOSError(MessageText("scannotprepareprocess"));
}

// The list of handles a child may inherit, for STARTUPINFOEX.
class TInheritList {
 public:
  explicit TInheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) RaiseLastOSError(MessageText("scannotprepareprocess"));
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list_);
      RaiseLastOSError(MessageText("scannotprepareprocess"));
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

// The parent's end of one output pipe, read overlapped, one read at a time.
// A read still under way is cancelled and awaited before the pipe closes, so
// the buffer is never written after it is gone.
class TPipeReader {
 public:
  TPipeReader() = default;
  ~TPipeReader() { Close(); }
  TPipeReader(const TPipeReader&) = delete;
  TPipeReader& operator=(const TPipeReader&) = delete;

  // Takes `pipe`, opened for overlapped reading.
  void Open(TWinHandle pipe) {
    event_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event_.Valid()) RaiseLastOSError(MessageText("scannotwaitprocess"));
    pipe_ = std::move(pipe);
  }

  bool IsOpen() const noexcept { return pipe_.Valid(); }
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
  void Finish(const TOutputSink& deliver) {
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

  void Close() noexcept {
    if (pending_) {
      // Whether the cancel finds the read or the read has just finished by
      // itself, the wait returns once the buffer is no longer in use; how the
      // read ended does not matter any more.
      CancelIoEx(pipe_.Get(), &overlapped_);
      DWORD ignored = 0;
      GetOverlappedResult(pipe_.Get(), &overlapped_, &ignored, TRUE);
      pending_ = false;
    }
    pipe_.Reset();
  }

 private:
  TWinHandle pipe_;
  TWinHandle event_;
  OVERLAPPED overlapped_ = {};
  bool pending_ = false;
  char buffer_[kChildOutputChunk];
};

}  // namespace

struct TChildProcess::TImpl {
  TWinHandle process;
  DWORD id = 0;
  TPipeReader output;
  TPipeReader error;
};

void TChildProcess::TImplDelete::operator()(TImpl* impl) const noexcept { std::default_delete<TImpl>()(impl); }

unsigned long NoSuchFileCode() noexcept { return ERROR_FILE_NOT_FOUND; }

TChildImplPtr SpawnChild(const std::string& executable, const std::vector<std::string>& arguments,
                         TChildOutput output) {
  TChildImplPtr impl(new TChildImpl);
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  TWinHandle childInput, childOutput, childError, parentInput;
  std::vector<HANDLE> inherited;
  if (output == TChildOutput::Pipes) {
    TWinHandle parentOutput, parentError;
    MakeInputPipe(parentInput, childInput);
    MakeOutputPipe(parentOutput, childOutput, impl.get(), 1);
    MakeOutputPipe(parentError, childError, impl.get(), 2);
    impl->output.Open(std::move(parentOutput));
    impl->error.Open(std::move(parentError));
    inherited = {childInput.Get(), childOutput.Get(), childError.Get()};
  } else if (output == TChildOutput::Discard) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    childInput.Reset(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                 OPEN_EXISTING, 0, nullptr));
    if (!childInput.Valid()) RaiseLastOSError(MessageText("scannotprepareprocess"));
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
    RaiseLastOSError(MessageText("scannotstart", {executable}));
  const TWinHandle thread(info.hThread);
  impl->process.Reset(info.hProcess);
  impl->id = info.dwProcessId;
  // The child ends now belong to the child alone; the parent's input end is
  // closed at once, so a child reading its input sees the end.
  return impl;
}

TProcessId ChildId(const TChildImpl& child) noexcept { return child.id; }

bool ChildPipesOpen(const TChildImpl& child) noexcept { return child.output.IsOpen() || child.error.IsOpen(); }

void AwaitChildOutput(TChildImpl& child, std::optional<std::chrono::milliseconds> timeout, bool watchEnd,
                      const TOutputSink& deliver) {
  TPipeReader* readers[2] = {&child.output, &child.error};
  std::vector<HANDLE> waits;
  for (TPipeReader* reader : readers) {
    reader->Start();
    if (reader->IsOpen()) waits.push_back(reader->Event());
  }
  if (waits.empty()) return;
  if (watchEnd) waits.push_back(child.process.Get());  // last: output that is ready is read first
  const DWORD waitMs = timeout ? static_cast<DWORD>(std::min<long long>(timeout->count(), INFINITE - 1)) : INFINITE;
  if (WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, waitMs) == WAIT_FAILED)
    RaiseLastOSError(MessageText("scannotwaitprocess"));
  for (TPipeReader* reader : readers) reader->Finish(deliver);
}

bool ChildEnded(TChildImpl& child) {
  const DWORD result = WaitForSingleObject(child.process.Get(), 0);
  if (result == WAIT_FAILED) RaiseLastOSError(MessageText("scannotwaitprocess"));
  return result == WAIT_OBJECT_0;
}

void CloseChildPipes(TChildImpl& child) noexcept {
  child.output.Close();
  child.error.Close();
}

std::int32_t WaitChild(TChildImpl& child) {
  if (WaitForSingleObject(child.process.Get(), INFINITE) != WAIT_OBJECT_0)
    RaiseLastOSError(MessageText("scannotwaitprocess"));
  DWORD code = 0;
  if (!GetExitCodeProcess(child.process.Get(), &code)) RaiseLastOSError(MessageText("scannotreadexitcode"));
  return static_cast<std::int32_t>(code);
}

// The process handle closes with the rest of TImpl; the process is not touched.
void ReleaseChild(TChildImpl&) noexcept {}

}  // namespace kiv
