// No-op update check: a generated client folder of 5,000 files, 1 GiB in all,
// already in step, warm cache. Times the check a synchronisation makes (digest
// cache read, CompareFileHashes, cache written) against `sha1sum -c SHA1SUMS`
// over the same tree and prints the ratios side by side:
//   - no cache: every file hashed (on all cores);
//   - first run after the cache was written;
//   - warm: best of three runs with the cache (target: at most 0.05), in a
//     folder of the user's own and in one opened to all users (a per-machine
//     installation), where a cache entry counts only with a change stamp;
//   - 1% of the files touched (their last-write time moved) since the cache was written.
//   bench_noopcheck [folder]   (default: <temp>/kiv-bench-noopcheck; kept for reruns)
//   bench_noopcheck --generate <folder>   only makes the folder (when missing), for the
//                                         benchmarks that serve the same client (bench/winstart)
//   bench_noopcheck --check <folder>      one check with the user's digest cache, nothing
//                                         timed, for tracing its file-system calls (bench/fscalls);
//                                         prints what was hashed; fails when not in step
//   bench_noopcheck --open <folder>       opens the folder to all users (as a per-machine
//                                         installation does), then --check
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "clientgenerator.h"
#include "platform/filewalk.h"
#include "platform/folderpermission.h"
#include "platform/folderwriters.h"
#include "platform/fspath.h"
#include "platform/sha1.h"
#include "update/digestcache.h"
#include "update/filecomparation.h"

namespace {

using kiv::bench::kFiles;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One check as a synchronisation makes it; false when the folder is not in
// step. `known`: entries the cache held before.
bool Check(const std::string& folder, const kiv::TFileHashList& remote, bool useCache, std::size_t* known = nullptr) {
  const std::string cachePath = useCache ? kiv::TDigestCache::FileFor(folder) : std::string();
  kiv::TDigestCache cache;
  if (useCache) cache.Load(cachePath);
  if (known != nullptr) *known = cache.KnownCount();
  kiv::TFileHashList unchanged, upgrade, download, remove;
  kiv::CompareFileHashes("", folder, {"SHA1SUMS", ".complete"}, remote, unchanged, upgrade, download, remove, nullptr,
                         useCache ? &cache : nullptr);
  if (useCache) cache.Save(cachePath);
  return unchanged.size() == remote.size() && download.empty() && remove.empty();
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const bool generateOnly = argc > 2 && std::string(argv[1]) == "--generate";
  const std::string folder = argc > 1 ? argv[argc - 1] : (fs::temp_directory_path() / "kiv-bench-noopcheck").string();
  if (!fs::exists(fs::path(folder) / ".complete")) {
    std::cerr << "generating " << kFiles << " files, 1 GiB, in " << folder << "...\n";
    fs::remove_all(folder);
    kiv::bench::GenerateClient(folder);
  }
  if (generateOnly) return 0;
  kiv::TFileHashList remote;
  if (!kiv::LoadFileHashList(kiv::JoinPath(folder, "SHA1SUMS"), remote)) {
    std::cerr << "cannot read the generated SHA1SUMS\n";
    return 1;
  }
  if (argc > 2 && (std::string(argv[1]) == "--check" || std::string(argv[1]) == "--open")) {
    if (std::string(argv[1]) == "--open") kiv::GrantFolderPermissions(folder);
    std::size_t known = 0;
    const bool inStep = Check(folder, remote, true, &known);
    std::printf("check: %zu files, %zu known to the cache, other users may write the folder: %s\n", remote.size(),
                known, kiv::OtherUsersMayWrite(folder) ? "yes" : "no");
    return inStep ? 0 : 1;
  }
  const std::string command = "cd '" + folder + "' && sha1sum --quiet -c SHA1SUMS";
  // Warm the cache with one pass of each.
  if (std::system(command.c_str()) != 0) return 1;
  // A folder of the user's own, without a cache.
  fs::permissions(folder, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  fs::remove(kiv::TDigestCache::FileFor(folder));
  bool inStep = true;
  double noCache = 1e9, reference = 1e9;
  for (int round = 0; round < 3; ++round) {
    noCache = std::min(noCache, Seconds([&] { inStep &= Check(folder, remote, false); }));
    reference = std::min(reference, Seconds([&] {
                           if (std::system(command.c_str()) != 0) std::exit(1);
                         }));
  }
  // The run that writes the cache, then the first one that reads it.
  const double writing = Seconds([&] { inStep &= Check(folder, remote, true); });
  const double first = Seconds([&] { inStep &= Check(folder, remote, true); });
  double warm = 1e9;
  for (int round = 0; round < 3; ++round)
    warm = std::min(warm, Seconds([&] { inStep &= Check(folder, remote, true); }));
  // Opened to all users: every file's mode (and so its change time) changes
  // once; the cache learns them again after they have settled.
  kiv::GrantFolderPermissions(folder);
  std::this_thread::sleep_for(kiv::TDigestCache::kSettle + std::chrono::seconds(1));
  const double openedWriting = Seconds([&] { inStep &= Check(folder, remote, true); });
  double openedWarm = 1e9;
  for (int round = 0; round < 3; ++round)
    openedWarm = std::min(openedWarm, Seconds([&] { inStep &= Check(folder, remote, true); }));
  fs::permissions(folder, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  // 1%: every hundredth file gets another last-write time (content unchanged).
  for (std::size_t i = 0; i < remote.size(); i += 100) {
    const fs::path path = fs::path(folder) / remote[i].FileName;
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(10));
  }
  const double touched = Seconds([&] { inStep &= Check(folder, remote, true); });
  if (!inStep) {
    std::cerr << "the folder is not in step\n";
    return 1;
  }
  std::printf("noopcheck: %d files, 1 GiB, warm page cache; reference: sha1sum -c SHA1SUMS = %.3f s\n", kFiles,
              reference);
  std::printf("  %-34s %8s %8s\n", "run", "seconds", "ratio");
  const auto row = [&](const char* name, double seconds, const char* target) {
    std::printf("  %-34s %8.3f %8.3f %s\n", name, seconds, seconds / reference, target);
  };
  row("no cache (all files hashed)", noCache, "");
  row("cache being written", writing, "");
  row("first run after the cache", first, "");
  row("warm, cache (best of 3)", warm, "(target <= 0.05)");
  row("opened to all users: cache written", openedWriting, "");
  row("opened to all users: warm (best of 3)", openedWarm, "(target <= 0.05)");
  row("1% of the files touched", touched, "");
  return 0;
}
