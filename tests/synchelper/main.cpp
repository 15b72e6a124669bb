// Synchronises a client folder, as the updater does, and exits:
//   kivsynchelper BASEURL LOCALDIR [--kill-at-report=N] [--report-count=FILE]
//                 [--hold-after-lock=FILE]
//   --kill-at-report=N  the process ends itself abruptly (SIGKILL, or
//                       TerminateProcess) at the N-th progress report (from 1)
//   --report-count=FILE after a whole run, the number of reports it made
//   --hold-after-lock=FILE  once the folder is locked (the first report after
//                       the list was asked for), writes FILE and sleeps 3 s
//   --stage-only        stages ahead, as the background check does
//                       (TFileSinchronizer::StageOnly), one file at a time
//   --rate=BYTES        each transfer held to BYTES per second
//   --state=DIR         DIR stands in for the user's local application data
// Exit status: 0 done, 1 the synchronisation raised (class and message on
// standard error), 2 wrong arguments.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

#include "core/resources.h"
#include "platform/exception.h"
#include "platform/userstate.h"
#include "proxy/proxyconfig.h"
#include "update/filesynchronizer.h"

namespace {

[[noreturn]] void EndAbruptly() {
#ifdef _WIN32
  TerminateProcess(GetCurrentProcess(), 9);
#else
  std::raise(SIGKILL);
#endif
  std::_Exit(9);
}

std::string Value(const std::string& arg, const std::string& option) {
  return arg.rfind(option, 0) == 0 ? arg.substr(option.size()) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  long long killAt = 0;
  std::string countFile, holdFile;
  kiv::TFileSinchronizer sync;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--stage-only") {
      sync.StageOnly = true;
      sync.Transfers = 1;
    } else if (!Value(arg, "--rate=").empty()) {
      sync.Downloader().HTTPSender().MaxReceiveBytesPerSecond = std::stoll(Value(arg, "--rate="));
    } else if (!Value(arg, "--state=").empty()) {
      kiv::SetUserStateBaseForTesting(Value(arg, "--state="));
    } else if (!Value(arg, "--kill-at-report=").empty())
      killAt = std::stoll(Value(arg, "--kill-at-report="));
    else if (!Value(arg, "--report-count=").empty())
      countFile = Value(arg, "--report-count=");
    else if (!Value(arg, "--hold-after-lock=").empty())
      holdFile = Value(arg, "--hold-after-lock=");
    else
      return 2;
  }
  kiv::TProxyConfig proxy;
  long long reports = 0;
  bool held = false;
  sync.OnUpdateProgress = [&](kiv::TFileSinchronizer*, const std::string& text, std::int32_t) {
    ++reports;
    if (reports == killAt) EndAbruptly();
    if (!holdFile.empty() && !held && text == kiv::sdownloadingversionfiles) {
      held = true;
      std::ofstream(holdFile) << "locked\n";
      std::this_thread::sleep_for(std::chrono::seconds(3));
    }
  };
  try {
    sync.Synchronize(argv[1], {}, argv[2], proxy, "");
  } catch (const kiv::Exception& error) {
    std::cerr << error.ClassName() << " " << error.Message() << "\n";
    return 1;
  }
  if (!countFile.empty()) std::ofstream(countFile) << reports << "\n";
  return 0;
}
