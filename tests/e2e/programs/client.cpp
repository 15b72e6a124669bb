// e2e-client: stands in for the client application in the end-to-end tests.
// Each start appends a record (process id, executable path, working folder,
// command line and arguments, what it did) to client-calls.log next to it,
// writes one line to standard output and one to standard error, and ends with
// the exit code that the control file names.
//
// Control file: %KIV_E2E_CLIENT_CONTROL%, else client-control.log next to the
// executable. It holds tokens separated by blanks; each start takes the first
// one and writes the rest back:
//   <integer>   exit with that code
//   stay[:N]    keep running for N seconds (default 300), then exit 0
//   bigerr:N    write N KiB to standard error, then exit 0
// A missing or empty control file means exit 0.
#include <windows.h>
// after windows.h: they rely on its macros
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

std::string Narrow(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring ExeDir(std::wstring& exe) {
  wchar_t buf[32768] = {};
  GetModuleFileNameW(nullptr, buf, 32768);
  exe = buf;
  return exe.substr(0, exe.find_last_of(L"\\/"));
}

bool ReadAll(const std::wstring& path, std::string& data) {
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) data.append(buf, got);
  CloseHandle(h);
  return true;
}

void WriteAll(const std::wstring& path, const std::string& data, bool append) {
  HANDLE h = CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         append ? OPEN_ALWAYS : CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(h);
}

void WriteStd(DWORD which, const std::string& text) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Takes the first token of the control file and writes the rest back. A named
// mutex keeps two starts at the same moment from taking the same token.
std::string TakeToken(const std::wstring& control) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"kiv-e2e-client-control");
  if (mutex) WaitForSingleObject(mutex, 10000);
  std::string data, token;
  if (ReadAll(control, data)) {
    size_t start = data.find_first_not_of(" \t\r\n");
    if (start != std::string::npos) {
      size_t end = data.find_first_of(" \t\r\n", start);
      token = data.substr(start, end == std::string::npos ? std::string::npos : end - start);
      WriteAll(control, end == std::string::npos ? std::string() : data.substr(end), false);
    }
  }
  if (mutex) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  return token;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::wstring exe;
  const std::wstring dir = ExeDir(exe);
  wchar_t envControl[32768] = {};
  std::wstring control = GetEnvironmentVariableW(L"KIV_E2E_CLIENT_CONTROL", envControl, 32768) > 0
                             ? std::wstring(envControl)
                             : dir + L"\\client-control.log";
  std::string token = TakeToken(control);
  if (token.empty()) token = "0";

  wchar_t cwd[32768] = {};
  GetCurrentDirectoryW(32768, cwd);
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::string record = "run pid=" + std::to_string(GetCurrentProcessId()) + "\n";
  record += "exe=" + Narrow(exe) + "\n";
  record += "cwd=" + Narrow(cwd) + "\n";
  record += "cmdline=" + Narrow(GetCommandLineW()) + "\n";
  record += "argc=" + std::to_string(argc > 0 ? argc - 1 : 0) + "\n";
  for (int i = 1; i < argc; ++i) record += "arg=" + Narrow(argv[i]) + "\n";
  LocalFree(argv);
  record += "action=" + token + "\n";
  record += "end\n";
  WriteAll(dir + L"\\client-calls.log", record, true);

  const std::string pid = std::to_string(GetCurrentProcessId());
  WriteStd(STD_OUTPUT_HANDLE, "e2e client stdout: pid " + pid + " action " + token + "\n");
  WriteStd(STD_ERROR_HANDLE, "e2e client stderr: pid " + pid + " action " + token + "\n");

  if (token.rfind("stay", 0) == 0) {
    int seconds = token.size() > 5 ? std::stoi(token.substr(5)) : 300;
    Sleep(static_cast<DWORD>(seconds) * 1000);
    return 0;
  }
  if (token.rfind("bigerr:", 0) == 0) {
    std::string chunk(1024, 'e');
    chunk.back() = '\n';
    for (int i = std::stoi(token.substr(7)); i > 0; --i) WriteStd(STD_ERROR_HANDLE, chunk);
    return 0;
  }
  try {
    return std::stoi(token);
  } catch (...) {
    return 99;
  }
}
