// Fresh synchronisation: 2,000 files, 200 MiB in all, served by nginx on
// loopback, into an empty folder. Times TFileSinchronizer::Synchronize
// (digests checked included) against one `curl --config` process that fetches
// the same URLs one after another on one connection, and prints the ratios:
//   - loopback as it is (target: at most 1.0), best of three;
//   - through a relay of this benchmark that adds 20 ms each way (target: at
//     most 0.4), one run each (a sequential run costs minutes there).
// Needs the test servers (scripts/servers.sh start; source $KIV_RUN/env).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "delayrelay.h"
#include "platform/sha1.h"
#include "proxy/proxyconfig.h"
#include "update/filecomparation.h"
#include "update/filesynchronizer.h"

namespace {

constexpr int kFiles = 2000;
constexpr std::uint64_t kTotalBytes = 200ull << 20;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : value;
}

std::vector<std::string> Generate(const std::string& folder) {
  namespace fs = std::filesystem;
  std::mt19937_64 random(7);
  std::vector<std::string> names;
  std::string list;
  std::string content;
  for (int i = 0; i < kFiles; ++i) {
    const std::string relative = "app/d" + std::to_string(i % 40) + "/f" + std::to_string(i) + ".bin";
    const std::uint64_t size = kTotalBytes / kFiles / 2 + random() % (kTotalBytes / kFiles);
    content.resize(static_cast<std::size_t>(size));
    for (auto& c : content) c = static_cast<char>(random());
    const fs::path path = fs::path(folder) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    list += kiv::FormatFileHashLine(kiv::TFileHash{relative, kiv::SHA1OfBuffer(content), ""}) + "\n";
    names.push_back(relative);
  }
  std::ofstream(fs::path(folder) / "SHA1SUMS", std::ios::binary) << list;
  return names;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const std::string www = Env("KIV_TEST_WWW"), port = Env("KIV_HTTP_PORT");
  if (www.empty() || port.empty()) {
    std::cerr << "test servers not running: scripts/servers.sh start; source /tmp/kiv-servers/env\n";
    return 1;
  }
  const std::string serverDir = www + "/bench-freshsync";
  const std::string baseURL = "http://127.0.0.1:" + port + "/bench-freshsync";
  const fs::path work = fs::temp_directory_path() / "kiv-bench-freshsync";
  fs::remove_all(serverDir);
  fs::remove_all(work);
  std::cerr << "generating " << kFiles << " files, 200 MiB...\n";
  const std::vector<std::string> names = Generate(serverDir);

  TDelayRelay relay(std::stoi(port), std::chrono::milliseconds(20));
  // One curl process, one connection reused, every URL with its output file.
  auto measure = [&](const std::string& base, int rounds, double& ours, double& reference) {
    const fs::path config = work / "curl.config";
    fs::create_directories(work);
    {
      std::ofstream out(config);
      out << "silent\nfail\ncreate-dirs\n";
      for (const std::string& name : names)
        out << "url = \"" << kiv::AddNoCacheParameter(base + "/" + name) << "\"\noutput = \""
            << (work / "curl" / name).string() << "\"\n";
    }
    const std::string curlCommand = "curl --config '" + config.string() + "'";
    ours = reference = 1e9;
    for (int round = 0; round < rounds; ++round) {
      fs::remove_all(work / "curl");
      reference = std::min(reference, Seconds([&] {
                             if (std::system(curlCommand.c_str()) != 0) std::exit(1);
                           }));
      const std::string local = (work / "ours").string();
      fs::remove_all(local);
      kiv::TProxyConfig proxy;
      kiv::TFileSinchronizer sync;
      ours = std::min(ours, Seconds([&] { sync.Synchronize(base, {}, local, proxy, ""); }));
      for (const std::string& name : names)
        if (!fs::exists(fs::path(local) / name)) {
          std::cerr << "the synchronised folder is incomplete\n";
          std::exit(1);
        }
    }
  };
  double ours = 0, reference = 0, oursDelayed = 0, referenceDelayed = 0;
  measure(baseURL, 3, ours, reference);
  measure("http://127.0.0.1:" + std::to_string(relay.Port()) + "/bench-freshsync", 1, oursDelayed, referenceDelayed);
  fs::remove_all(serverDir);
  fs::remove_all(work);
  std::printf("freshsync: %d files, 200 MiB, nginx on loopback; reference: sequential curl --config\n", kFiles);
  std::printf("  %-28s %9s %9s %8s\n", "link", "ours s", "curl s", "ratio");
  std::printf("  %-28s %9.3f %9.3f %8.2f (target <= 1.00)\n", "loopback", ours, reference, ours / reference);
  std::printf("  %-28s %9.3f %9.3f %8.2f (target <= 0.40)\n", "loopback + 20 ms each way", oursDelayed,
              referenceDelayed, oursDelayed / referenceDelayed);
  return 0;
}
