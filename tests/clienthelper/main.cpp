// Test client. Every argument is echoed; arguments starting with "--kiv-" are
// also commands, run in order:
//   --kiv-echo=FILE    write "ARGC=<n>", one "ARG=<value>" line per argument and
//                      "CWD=<current folder>" to FILE (UTF-8, replaced)
//   --kiv-echo-platform=FILE  the same with the arguments as the platform
//                      layer's ProgramArguments reads them
//   --kiv-stdout=N     write N bytes to standard output: lines of '*'
//   --kiv-stderr=N     write N bytes to standard error: lines of '#'
//   --kiv-sleep=MS     sleep
//   --kiv-exit=CODE    the exit code (may be negative); default 0
//   --kiv-spawn=MS     start another copy of this program that sleeps MS and
//                      shares this one's standard handles; not waited for
//   --kiv-hold=FILE    open FILE for reading and keep it open until the end,
//                      on Windows sharing nothing (as a scanner or an editor
//                      that locks it would); exit code 94 when it cannot
//   --kiv-once=FILE    when FILE exists, end at once with code 0; otherwise
//                      create it and go on (a client started again by the
//                      launcher runs only the commands before this one)
//   --kiv-wait-for=FILE  run until FILE exists (a test's signal), at most a
//                      minute; exit code 95 when it never came
// Standard output also gets one "ARG <value>" line per argument first.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;
#endif

#include "platform/commandline.h"
#include "support/testsupport.h"

namespace {

// A copy of this program that sleeps, holding the standard handles it inherits.
void SpawnSleeper(const std::string& ms) {
#ifdef _WIN32
  wchar_t self[32768];
  const DWORD length = GetModuleFileNameW(nullptr, self, 32768);
  if (length == 0 || length >= 32768) std::exit(92);
  std::wstring commandLine =
      L"\"" + std::wstring(self, length) + L"\" --kiv-sleep=" + std::wstring(ms.begin(), ms.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
    std::exit(93);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
#else
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) std::exit(92);
  self[length] = '\0';
  std::string sleep = "--kiv-sleep=" + ms;
  char* argv[] = {self, sleep.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) std::exit(93);
#endif
}

// Opens `file` and never closes it: the system does when the process ends.
bool Hold(const std::string& file) {
#ifdef _WIN32
  const std::u8string name(file.begin(), file.end());
  const HANDLE handle = CreateFileW(std::filesystem::path(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle != INVALID_HANDLE_VALUE;
#else
  return open(file.c_str(), O_RDONLY | O_CLOEXEC) >= 0;
#endif
}

void Fill(std::FILE* stream, long long count, char c) {
  const std::string text = kiv::testsupport::ClientHelperFiller(count, c);
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) std::exit(90);
  std::fflush(stream);
}

std::string Value(const std::string& arg, const std::string& option) {
  return arg.rfind(option, 0) == 0 ? arg.substr(option.size()) : std::string();
}

bool Echo(const std::string& file, const std::vector<std::string>& args) {
  std::string text = kiv::testsupport::ClientHelperEcho(args);
  const std::u8string cwd = std::filesystem::current_path().u8string();
  text += "CWD=" + std::string(cwd.begin(), cwd.end()) + "\n";
  std::FILE* out = std::fopen(file.c_str(), "wb");
#ifdef _WIN32
  if (!out) {
    const std::u8string name(file.begin(), file.end());
    out = _wfopen(std::filesystem::path(name).c_str(), L"wb");
  }
#endif
  if (!out) return false;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
  return true;
}

int Run(const std::vector<std::string>& args, const std::vector<std::string>& platformArgs) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  for (const std::string& arg : args) std::printf("ARG %s\n", arg.c_str());
  std::fflush(stdout);
  int code = 0;
  for (const std::string& arg : args) {
    if (arg.rfind("--kiv-echo=", 0) == 0) {
      if (!Echo(Value(arg, "--kiv-echo="), args)) return 91;
    } else if (arg.rfind("--kiv-echo-platform=", 0) == 0) {
      if (!Echo(Value(arg, "--kiv-echo-platform="), platformArgs)) return 91;
    } else if (arg.rfind("--kiv-stdout=", 0) == 0) {
      Fill(stdout, std::atoll(Value(arg, "--kiv-stdout=").c_str()), '*');
    } else if (arg.rfind("--kiv-stderr=", 0) == 0) {
      Fill(stderr, std::atoll(Value(arg, "--kiv-stderr=").c_str()), '#');
    } else if (arg.rfind("--kiv-sleep=", 0) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoll(Value(arg, "--kiv-sleep=").c_str())));
    } else if (arg.rfind("--kiv-spawn=", 0) == 0) {
      SpawnSleeper(Value(arg, "--kiv-spawn="));
    } else if (arg.rfind("--kiv-hold=", 0) == 0) {
      if (!Hold(Value(arg, "--kiv-hold="))) return 94;
    } else if (arg.rfind("--kiv-once=", 0) == 0) {
      const std::string value = Value(arg, "--kiv-once=");
      const std::filesystem::path path(std::u8string(value.begin(), value.end()));
      std::error_code error;
      if (std::filesystem::exists(path, error)) return 0;
      if (!std::ofstream(path, std::ios::binary)) return 96;
    } else if (arg.rfind("--kiv-wait-for=", 0) == 0) {
      const std::u8string name = [&] {
        const std::string value = Value(arg, "--kiv-wait-for=");
        return std::u8string(value.begin(), value.end());
      }();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      std::error_code error;
      while (!std::filesystem::exists(std::filesystem::path(name), error)) {
        if (std::chrono::steady_clock::now() > deadline) return 95;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    } else if (arg.rfind("--kiv-exit=", 0) == 0) {
      code = std::atoi(Value(arg, "--kiv-exit=").c_str());
    }
  }
  return code;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, arg.data(), size, nullptr, nullptr);
    args.push_back(arg);
  }
  return Run(args, kiv::ProgramArguments(0, nullptr));
}
#else
int main(int argc, char** argv) {
  return Run(std::vector<std::string>(argv + 1, argv + argc), kiv::ProgramArguments(argc, argv));
}
#endif
