// No-op start, natively: the whole launch cycle (configuration from the
// package, installation record, instance check, list fetched from the test
// nginx, the check of 5,000 files / 1 GiB with a warm digest cache, the splash
// through the headless GUI backend, the client started and waited for)
// against the client started alone through the same process-control call.
// The launcher's one-second hold of the splash after a successful update is
// left out (it is a fixed wait, not work). Prints the best of the runs, the
// difference (target: at most 50 ms for 5,000 files) and the ratio, in wall
// time and in processor time (which a busy machine does not inflate), the
// splash's message pumps, and, when strace is there, the file-system calls one
// start makes on the client's files (floor: one stat per file, no open).
//
//   bench_nativestart [work folder]   (default <temp>/kiv-bench-nativestart;
//                                      the generated release is kept for reruns)
// Environment: KIV_TEST_WWW and KIV_HTTP_PORT of the test servers
// (scripts/servers.sh start; then source $KIV_RUN/env); KIV_BENCH_RUNS (default 5).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clientgenerator.h"
#include "launcherpackage.h"
#include "core/clientprocess.h"
#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/installrecord.h"
#include "platform/modulefile.h"
#include "publisher.h"
#include "update/digestcache.h"

namespace {

namespace fs = std::filesystem;

using kiv::bench::kBenchClient;
using kiv::bench::kBenchClientLog;
const char* const kClient = kBenchClient;
const char* const kClientLog = kBenchClientLog;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// User and system time of this process and of its ended children.
double CpuSeconds() {
  double total = 0;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

// Wall-clock seconds of `work`; its processor seconds (all threads and the
// children it waited for) into `cpu`, which tells the work apart from the
// machine's load.
double Seconds(const std::function<void()>& work, double* cpu = nullptr) {
  const double cpuStart = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  work();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (cpu) *cpu = std::min(*cpu, CpuSeconds() - cpuStart);
  return wall;
}

struct TSetup {
  fs::path Work, Release, Client, Launcher;
  std::string BaseURL;
};

// The release once (kept), published with the publish tool's library; the
// client: a trivial program that ends at once, part of the release.
void MakeRelease(const TSetup& setup) {
  if (fs::exists(setup.Work / "release.published")) return;
  std::cerr << "nativestart: generating the release (" << kiv::bench::kFiles << " files, 1 GiB) in " << setup.Release
            << "...\n";
  fs::remove_all(setup.Release);
  kiv::bench::GenerateClient(setup.Release.string());
  fs::remove(setup.Release / "SHA1SUMS");
  fs::remove(setup.Release / ".complete");
  fs::copy_file("/bin/true", setup.Release / kClient);
  kiv::TPublishOptions options;
  options.ReleaseDir = setup.Release.string();
  kiv::Publish(options);
  std::ofstream(setup.Work / "release.published") << "ok";
}

// The installed client: hard links to the release (same content, no second GiB).
void InstallClient(const TSetup& setup) {
  fs::remove_all(setup.Client);
  for (const std::string& relative : kiv::ListFilesRecursive(setup.Release.string())) {
    if (relative == "VERSAOINFO") continue;
    const fs::path target = setup.Client / relative;
    fs::create_directories(target.parent_path());
    fs::create_hard_link(setup.Release / relative, target);
  }
}

void InstallLauncher(const TSetup& setup) {
  kiv::bench::InstallBenchLauncher(setup.Work.string(), setup.Launcher.string(), setup.Client.string(), setup.BaseURL,
                                   "CheckUpdateProgramExitCode=2\r\nUniqueInstance=true\r\n");
}

bool LauncherStart(std::size_t* pumps = nullptr) { return kiv::bench::BenchLauncherStart(pumps); }

void ClientStart(const TSetup& setup) {
  if (kiv::RunApplication((setup.Client / kClient).string(), "", kClientLog) != 0) std::exit(1);
}

// Whether anything but the lists was fetched since `mark` lines of the access log.
bool FetchedFiles(const std::string& accessLog, std::size_t mark) {
  std::ifstream in(accessLog);
  std::string line;
  for (std::size_t i = 0; std::getline(in, line); ++i) {
    if (i < mark) continue;
    if (line.find("/SHA1SUMS") == std::string::npos && line.find("/VERSAOINFO") == std::string::npos) return true;
  }
  return false;
}

std::size_t LineCount(const std::string& path) {
  std::ifstream in(path);
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

// The file-system calls of one start on the client's files, from strace: how
// many opens of files, opens of folders and stats. Empty when strace failed.
std::map<std::string, std::size_t> CountCalls(const TSetup& setup, const char* self) {
  const fs::path trace = setup.Work / "strace.txt";
  const std::string command = "strace -f -qq -o '" + trace.string() +
                              "' -e trace=open,openat,openat2,stat,lstat,newfstatat,statx,access,faccessat,"
                              "faccessat2,readlink,readlinkat '" +
                              self + "' --one-start '" + setup.Work.string() + "' >/dev/null 2>&1";
  std::map<std::string, std::size_t> counts;
  if (std::system(command.c_str()) != 0) return counts;
  std::ifstream in(trace);
  const std::string client = "\"" + setup.Client.string() + "/";
  std::string line;
  while (std::getline(in, line)) {
    // A stat relative to an open folder names the file alone: the walk's
    // one stat of each file (the only folders walked are the client's).
    const std::size_t call = line.find("newfstatat(");
    if (call != std::string::npos && line.compare(call + 11, 10, "AT_FDCWD, ") != 0 &&
        line.find(", \"\", ") == std::string::npos && line.find("S_IFREG") != std::string::npos) {
      ++counts["stats relative to an open folder"];
      continue;
    }
    if (line.find(client) == std::string::npos) continue;
    // Paths of the client's own files only: its SHA1SUMS, caches and log aside.
    const std::size_t start = line.find(client) + client.size();
    const std::string path = line.substr(start, line.find('"', start) - start);
    if (path.rfind("app/", 0) != 0) continue;
    const bool open = line.find("open") != std::string::npos && line.find("open") < line.find('(');
    if (open)
      ++counts[line.find("O_DIRECTORY") != std::string::npos ? "folder opens" : "file opens"];
    else
      ++counts["stats and other calls by name"];
  }
  counts["(traced)"] = 1;
  return counts;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string line;
  std::getline(in, line);
  return line.substr(0, line.find(' ', line.find(' ', line.find(' ') + 1) + 1)) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const bool oneStart = argc > 2 && std::string(argv[1]) == "--one-start";
  TSetup setup;
  setup.Work = argc > 1 ? fs::path(argv[argc - 1]) : fs::temp_directory_path() / "kiv-bench-nativestart";
  setup.Release = setup.Work / "release";
  setup.Client = setup.Work / "client";
  setup.Launcher = setup.Work / "launcher";
  const std::string site = "bench-nativestart";
  setup.BaseURL = "http://127.0.0.1:" + Env("KIV_HTTP_PORT") + "/" + site;
  if (oneStart) {  // under strace: one start, the folders as the full run left them
    kiv::SetModuleFileNameForTesting((setup.Launcher / "kiv-launcher").string());
    kiv::SetInstallRecordRootForTesting((setup.Work / "registry").string());
    return LauncherStart() ? 0 : 1;
  }
  const std::string www = Env("KIV_TEST_WWW");
  if (www.empty() || Env("KIV_HTTP_PORT").empty()) {
    std::cerr << "nativestart: start the test servers (scripts/servers.sh start) and source $KIV_RUN/env\n";
    return 2;
  }
  const int runs = Env("KIV_BENCH_RUNS").empty() ? 5 : std::max(1, std::atoi(Env("KIV_BENCH_RUNS").c_str()));
  fs::create_directories(setup.Work);
  setup.Work = fs::canonical(setup.Work);
  setup.Release = setup.Work / "release";
  setup.Client = setup.Work / "client";
  setup.Launcher = setup.Work / "launcher";
  MakeRelease(setup);
  const fs::path served = fs::path(www) / site;
  fs::remove(served);
  fs::create_directory_symlink(setup.Release, served);
  InstallClient(setup);
  InstallLauncher(setup);
  // Linking the client's files moved their inode change time: the digest
  // cache records only files changed before its settling margin, so the first
  // start waits that long, as the every-day start finds files installed long ago.
  std::this_thread::sleep_for(kiv::TDigestCache::kSettle + std::chrono::seconds(1));
  const std::string accessLog = (fs::path(www).parent_path() / "nginx" / "access.log").string();

  // The first start writes the digest cache and the list's validators; the
  // next ones are the every-day start.
  const double first = Seconds([&] {
    if (!LauncherStart()) std::exit(1);
  });
  double launcher = 1e9, client = 1e9, launcherCpu = 1e9, clientCpu = 1e9;
  std::size_t pumps = 0;
  bool fetched = false;
  for (int round = 0; round < runs; ++round) {
    client = std::min(client, Seconds([&] { ClientStart(setup); }, &clientCpu));
    const std::size_t mark = LineCount(accessLog);
    launcher = std::min(launcher, Seconds(
                                      [&] {
                                        if (!LauncherStart(&pumps)) {
                                          std::cerr << "nativestart: the start showed a dialog or failed\n";
                                          std::exit(1);
                                        }
                                      },
                                      &launcherCpu));
    fetched |= fs::exists(accessLog) && FetchedFiles(accessLog, mark);
  }
  if (fetched) {
    std::cerr << "nativestart: files were downloaded: the client was not in step\n";
    return 1;
  }
  const std::map<std::string, std::size_t> calls = CountCalls(setup, argv[0]);
  fs::remove(served);

  std::printf("nativestart: no-op start, %d files / 1 GiB in step, warm page cache, best of %d;\n", kiv::bench::kFiles,
              runs);
  std::printf("  reference: the client alone (RunApplication of a program that ends at once)\n");
  std::printf("  load average: %s", LoadAverage().c_str());
  std::printf("  %-44s %9s %9s\n", "", "ms", "cpu ms");
  std::printf("  %-44s %9.1f %9.1f\n", "client alone (the floor)", client * 1000, clientCpu * 1000);
  std::printf("  %-44s %9.1f\n", "launch cycle, first start (no caches)", first * 1000);
  std::printf("  %-44s %9.1f %9.1f\n", "launch cycle, digest cache warm", launcher * 1000, launcherCpu * 1000);
  std::printf("  %-44s %9.1f %9.1f   (target <= 50 ms)\n", "difference (launcher's own work)",
              (launcher - client) * 1000, (launcherCpu - clientCpu) * 1000);
  std::printf("  %-44s %9.2f %9.2f\n", "ratio launch cycle / client alone", launcher / client, launcherCpu / clientCpu);
  std::printf("  splash: %zu message pumps (paints) during the last start\n", pumps);
  if (calls.empty()) {
    std::printf("  file-system calls: not counted (strace failed or is missing)\n");
  } else {
    std::printf("  file-system calls on the client's %d files in one start (strace; floor: one stat each):\n",
                kiv::bench::kFiles);
    for (const auto& [name, count] : calls)
      if (name != "(traced)") std::printf("    %-40s %9zu\n", name.c_str(), count);
    if (calls.count("file opens") == 0) std::printf("    %-40s %9d\n", "file opens", 0);
  }
  return 0;
}
