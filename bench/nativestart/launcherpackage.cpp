/*
 * Builds the start benchmarks' installed launcher and runs one start of it. InstallBenchLauncher
 * writes a file that begins with "MZ" text and goes on with a zip holding launcher.conf, makes
 * that file the running executable, roots the install record below `work` and records the install
 * folders. BenchLauncherStart then runs a TLauncher against that setup through the headless
 * backend, so it must follow the install.
 */
#include "launcherpackage.h"

#include <filesystem>
#include <fstream>

#include "app/launcher.h"
#include "gui/headless/headless.h"
#include "packagewriter.h"
#include "platform/installrecord.h"
#include "platform/modulefile.h"

namespace kiv::bench {

namespace fs = std::filesystem;

void InstallBenchLauncher(const std::string& work, const std::string& launcherDir, const std::string& clientDir,
                          const std::string& baseURL, const std::string& moreConf) {
  fs::remove_all(launcherDir);
  fs::create_directories(launcherDir);
  // Lines are joined with CR LF, and `moreConf` goes after IgnoreFiles, so its own lines must end
  // in CR LF too.
  const std::string conf = std::string("ProgramName=") + kBenchProgram + "\r\nPublisher=" + kBenchPublisher +
                           "\r\nBaseURL=" + baseURL +
                           "\r\nLauncherExecutablePath=kiv-launcher\r\nAppExecutablePath=" + kBenchClient +
                           "\r\nAppParameters=\r\nLogFile=" + kBenchClientLog + "\r\nIgnoreFiles=log/\r\n" + moreConf;
  const fs::path package = fs::path(launcherDir) / "kiv-launcher";
  std::ofstream(package, std::ios::binary)
      << std::string("MZ a launcher package") << BuildZipArchive({{"launcher.conf", conf}});
  SetModuleFileNameForTesting(package.string());
  SetInstallRecordRootForTesting((fs::path(work) / "registry").string());
  WriteInstallDirs(launcherDir, clientDir, kBenchProgram, kBenchPublisher);
}

bool BenchLauncherStart(std::size_t* pumps) {
  // The reset comes first so that the dialogs, errors and pump count read afterwards belong to
  // this start alone.
  headless::Reset();
  TLauncher launcher;
  // A no-op pause, so any pause the launcher asks for adds no wait to the timing.
  launcher.UpdatePause = [](unsigned) {};
  const int status = launcher.Run("");
  if (pumps) *pumps = headless::ProcessMessagesCount();
  return status == 0 && headless::ShownDialogs().empty() && headless::Errors().empty();
}

}  // namespace kiv::bench
