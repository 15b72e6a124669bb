// The start after a release fetched in the background, natively: the whole
// launch cycle (configuration from the package, installation record, list
// from the test nginx, the check, the splash through the headless backend,
// the client started and waited for) for an installed client of 200 files /
// 200 MiB, in three rows of one run:
//   no-op start: the release in place, digest cache warm;
//   today's start: a release changing every byte (200 MiB) published, nothing
//     fetched ahead: the start downloads it behind the splash;
//   staged start: the same release, fetched ahead as the background check does
//     while the client runs (TFileSinchronizer::StageOnly): the start checks
//     the staged files again and places them.
// Each row is the best of KIV_BENCH_RUNS starts, timed from the launcher's
// start to the client's (the client, a shell script, writes the time it
// started) and to the launcher's end (the client ends at once; what the
// launcher does beside it is included). The client alone is given as the
// floor. Target: staged start at most 2x the no-op start, to the client.
//
// Then the rate: a 20 MiB file fetched ahead from the fault server's logged
// release, held to KIV_BENCH_RATE KB/s (default the launcher's default
// MaxBackgroundRate), measured from the server's byte log (each 64 KiB sent
// and when) between the first quarter and the end, so that the socket buffers
// filled at the start do not count. Target: within 10% of the rate.
//
//   bench_backgroundstart [work folder]   (default <temp>/kiv-bench-backgroundstart)
// Environment: KIV_TEST_WWW, KIV_HTTP_PORT, KIV_FAULT_PORT and KIV_RUN of the
// test servers (scripts/servers.sh start; then source $KIV_RUN/env);
// KIV_BENCH_RUNS (default 3); KIV_BENCH_RATE (KB/s); KIV_BENCH_SKIP_RATE=1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/clientprocess.h"
#include "core/launcherconfiguration.h"
#include "launcherpackage.h"
#include "platform/filewalk.h"
#include "platform/userstate.h"
#include "publisher.h"
#include "update/digestcache.h"
#include "update/filesynchronizer.h"
#include "update/stagedrelease.h"

namespace {

namespace fs = std::filesystem;

const char* const kClient = kiv::bench::kBenchClient;
constexpr int kFiles = 200;
constexpr std::size_t kFileBytes = 1 << 20;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Where the client writes the time it started ($KIV_BENCH_STARTED).
fs::path StartedFile() { return fs::path(Env("KIV_BENCH_STARTED")); }

// The start's two times: to the client's start (the user's wait) and to the
// launcher's end (what the launcher still did beside the client included).
struct TTimes {
  double ToClient = 1e9, ToEnd = 1e9;
  void Take(const std::function<void()>& work) {
    fs::remove(StartedFile());
    const std::int64_t begin = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    ToEnd = std::min(ToEnd, Seconds(work));
    std::int64_t started = 0;
    std::ifstream(StartedFile()) >> started;
    if (started <= begin) {
      std::cerr << "backgroundstart: the client did not tell when it started\n";
      std::exit(1);
    }
    ToClient = std::min(ToClient, static_cast<double>(started - begin) / 1e9);
  }
};

// 200 files of 1 MiB: the same bytes for a given seed, every file different.
void WriteRelease(const fs::path& folder, std::uint64_t seed) {
  // nginx's validators are the list's time and size, and both lists have one
  // size: lists written in the same second would answer each other "not
  // modified". Each release's list gets a time of its own.
  const auto listTime = [&] {
    fs::last_write_time(folder / "SHA1SUMS",
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * static_cast<int>(seed)));
  };
  if (fs::exists(folder / "SHA1SUMS")) return listTime();
  fs::create_directories(folder);
  std::string data(kFileBytes, '\0');
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (int i = 0; i < kFiles; ++i) {
    for (std::size_t k = 0; k < data.size(); k += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(&data[k], &x, 8);
    }
    const fs::path file = folder / ("app" + std::to_string(i % 10)) / ("part" + std::to_string(i) + ".bin");
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << data;
  }
  // The client tells when it started (the row's end), and ends.
  {
    std::ofstream client(folder / kClient, std::ios::binary);
    client << "#!/bin/sh\nexec /bin/date +%s%N > \"$KIV_BENCH_STARTED\"\n";
  }
  fs::permissions(folder / kClient, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
  kiv::TPublishOptions options;
  options.ReleaseDir = folder.string();
  kiv::Publish(options);
  listTime();
}

struct TSetup {
  fs::path Work, Old, New, Client, Launcher, Served;
  std::string BaseURL;
};

void Serve(const TSetup& setup, const fs::path& release) {
  fs::remove(setup.Served);
  fs::create_directory_symlink(release, setup.Served);
}

// The client as installed long ago: hard links to the old release, and a
// first start that fills the digest cache once the files have settled.
void InstallOldClient(const TSetup& setup, const std::function<bool()>& start) {
  fs::remove_all(setup.Client);
  for (const std::string& relative : kiv::ListFilesRecursive(setup.Old.string())) {
    if (relative == "VERSAOINFO") continue;
    const fs::path target = setup.Client / relative;
    fs::create_directories(target.parent_path());
    fs::create_hard_link(setup.Old / relative, target);
  }
  std::this_thread::sleep_for(kiv::TDigestCache::kSettle + std::chrono::seconds(1));
  Serve(setup, setup.Old);
  if (!start()) std::exit(1);
}

void InstallLauncher(const TSetup& setup) {
  // The background check is off here: the staged row stages ahead itself,
  // exactly as the check would, so that every row times one start alone.
  kiv::bench::InstallBenchLauncher(setup.Work.string(), setup.Launcher.string(), setup.Client.string(), setup.BaseURL,
                                   "BackgroundCheckMinutes=0\r\n");
}

bool LauncherStart() { return kiv::bench::BenchLauncherStart(); }

void StageAhead(const TSetup& setup) {
  kiv::TFileSinchronizer sync;
  sync.StageOnly = true;
  sync.Transfers = 1;
  kiv::TProxyConfig proxy;
  sync.Synchronize(setup.BaseURL, {"log/"}, setup.Client.string(), proxy, "");
  if (sync.StageOutcome() != kiv::TFileSinchronizer::TStageOutcome::Staged) {
    std::cerr << "backgroundstart: the release was not staged\n";
    std::exit(1);
  }
}

// KB/s the server sent at between the first quarter of the body and its end.
double ServerRate(const fs::path& log, std::int64_t size) {
  std::ifstream in(log);
  std::vector<std::pair<std::int64_t, double>> steps;
  std::int64_t bytes = 0;
  double at = 0;
  while (in >> bytes >> at) steps.emplace_back(bytes, at);
  const auto from = std::find_if(steps.begin(), steps.end(), [&](const auto& s) { return s.first >= size / 4; });
  if (from == steps.end() || steps.back().second <= from->second) return 0;
  return static_cast<double>(steps.back().first - from->first) / 1024 / (steps.back().second - from->second);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string www = Env("KIV_TEST_WWW");
  if (www.empty() || Env("KIV_HTTP_PORT").empty() || Env("KIV_FAULT_PORT").empty()) {
    std::cerr << "backgroundstart: start the test servers (scripts/servers.sh start) and source $KIV_RUN/env\n";
    return 2;
  }
  const int runs = Env("KIV_BENCH_RUNS").empty() ? 3 : std::max(1, std::atoi(Env("KIV_BENCH_RUNS").c_str()));
  TSetup setup;
  setup.Work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "kiv-bench-backgroundstart";
  fs::create_directories(setup.Work);
  setup.Work = fs::canonical(setup.Work);
  setup.Old = setup.Work / "release-old";
  setup.New = setup.Work / "release-new";
  setup.Client = setup.Work / "client";
  setup.Launcher = setup.Work / "launcher";
  setup.Served = fs::path(www) / "bench-backgroundstart";
  setup.BaseURL = "http://127.0.0.1:" + Env("KIV_HTTP_PORT") + "/bench-backgroundstart";
  // A release staged by a run cut off would be taken for this run's.
  fs::remove_all(setup.Work / "state");
  kiv::SetUserStateBaseForTesting((setup.Work / "state").string());
  std::cerr << "backgroundstart: generating two releases of " << kFiles << " files / 200 MiB...\n";
  WriteRelease(setup.Old, 1);
  WriteRelease(setup.New, 2);
  InstallLauncher(setup);

  setenv("KIV_BENCH_STARTED", (setup.Work / "client-started").c_str(), 1);
  TTimes client, noop, today, staged;
  const auto start = [] {
    if (!LauncherStart()) std::exit(1);
  };
  for (int round = 0; round < runs; ++round) {
    client.Take([&] {
      if (kiv::RunApplication((setup.Old / kClient).string(), "", "") != 0) std::exit(1);
    });
    InstallOldClient(setup, LauncherStart);
    noop.Take(start);
    Serve(setup, setup.New);
    today.Take(start);
    InstallOldClient(setup, LauncherStart);
    Serve(setup, setup.New);
    StageAhead(setup);
    staged.Take(start);
    kiv::TStagedRelease left;
    if (kiv::ReadStagedRelease(setup.Client.string(), left)) {
      std::cerr << "backgroundstart: the staged release was not placed\n";
      return 1;
    }
  }
  fs::remove(setup.Served);

  std::printf("backgroundstart: %d files / 200 MiB, best of %d, same run; ms from the launcher's start\n", kFiles,
              runs);
  std::printf("  %-52s %9s %7s %9s\n", "", "to client", "x no-op", "to end");
  std::printf("  %-52s %9.1f %7s %9.1f\n", "client alone (the floor)", client.ToClient * 1000, "",
              client.ToEnd * 1000);
  const auto row = [&](const char* name, const TTimes& times, const char* note) {
    std::printf("  %-52s %9.1f %7.2f %9.1f%s\n", name, times.ToClient * 1000, times.ToClient / noop.ToClient,
                times.ToEnd * 1000, note);
  };
  row("no-op start (release in place)", noop, "");
  row("today's start, 200 MiB release (local nginx)", today, "");
  row("start with the release staged while the client ran", staged, "   (target <= 2 to client)");

  if (Env("KIV_BENCH_SKIP_RATE") == "1") return 0;
  const std::int64_t rate = Env("KIV_BENCH_RATE").empty() ? kiv::TLauncherConfiguration::kDefaultMaxBackgroundRate
                                                          : std::atoll(Env("KIV_BENCH_RATE").c_str());
  const std::int64_t size = 20 << 20;
  const fs::path bytesLog = fs::path(Env("KIV_RUN")) / "fault" / "bytes.log";
  fs::remove(bytesLog);
  const fs::path rateClient = setup.Work / "rate-client";
  fs::remove_all(rateClient);
  kiv::ForgetStagedRelease(rateClient.string());
  kiv::TFileSinchronizer sync;
  sync.StageOnly = true;
  sync.Transfers = 1;
  sync.Downloader().HTTPSender().MaxReceiveBytesPerSecond = rate * 1024;
  kiv::TProxyConfig proxy;
  const std::string url =
      "http://127.0.0.1:" + Env("KIV_FAULT_PORT") + "/release/logged/" + std::to_string(size);
  const double wall = Seconds([&] { sync.Synchronize(url, {}, rateClient.string(), proxy, ""); });
  if (sync.StageOutcome() != kiv::TFileSinchronizer::TStageOutcome::Staged) {
    std::cerr << "backgroundstart: the 20 MiB release was not fetched\n";
    return 1;
  }
  const double measured = ServerRate(bytesLog, size);
  std::printf("backgroundstart: background rate over a 20 MiB fetch, MaxBackgroundRate %lld KB/s\n",
              static_cast<long long>(rate));
  std::printf("  server side (byte log, 25%%..100%%): %.1f KB/s, %+.1f%% (target within 10%%)\n", measured,
              (measured / static_cast<double>(rate) - 1) * 100);
  std::printf("  client side (whole fetch, list included): %.1f KB/s in %.1f s\n",
              static_cast<double>(size) / 1024 / wall, wall);
  return 0;
}
