#pragma once
// The start benchmarks' installed launcher, natively: a package with its
// launcher.conf, registered in a stand-in registry and made "the running
// executable", and one start of it through the whole launch cycle with the
// headless GUI backend.

#include <cstddef>
#include <string>

namespace kiv::bench {

inline constexpr const char* kBenchProgram = "KIV Bench";
inline constexpr const char* kBenchPublisher = "KivBench";
inline constexpr const char* kBenchClient = "kiv-cliente";
inline constexpr const char* kBenchClientLog = "log/kiv-cliente.log";

// Writes the package into `launcherDir` (emptied first) for the client in
// `clientDir` served from `baseURL`; `moreConf`: further launcher.conf lines,
// each ending in CR LF. The registry stands in below `work`.
void InstallBenchLauncher(const std::string& work, const std::string& launcherDir, const std::string& clientDir,
                          const std::string& baseURL, const std::string& moreConf);

// One start: false when it did not end as a quiet start should (a dialog
// shown, an error). `pumps`: the splash's message pumps.
bool BenchLauncherStart(std::size_t* pumps = nullptr);

}  // namespace kiv::bench
