// Fresh synchronisation: 2,000 files, 200 MiB in all, served by nginx on
// loopback, into an empty folder. Times TFileSinchronizer::Synchronize
// (digests checked included) against one `curl --config` process that fetches
// the same URLs one after another on one connection, and prints the ratios:
//   - loopback as it is (target: at most 1.0), best of three;
//   - through a relay of this benchmark that adds 20 ms each way (target: at
//     most 0.4), one run each (a sequential run costs minutes there);
//   - the same over HTTPS from nginx's HTTP/2 server, against sequential curl
//     over HTTPS (target: at most 0.05): the files travel as streams of two
//     connections (100 and 28 at once), beside the plain-HTTP (HTTP/1.1)
//     figure above. Measured on a 2-core machine, three runs at load 0.6 to
//     2.7: 0.025, 0.027, 0.031 (2.1 to 2.6 s against 84 to 86 s), against
//     0.25 over HTTP/1.1 each time; our HTTP/2 run alone (--h2-only) at load
//     3.5 to 4.3: 2.4 to 3.6 s (0.042 at worst). Ours is bound by the CPU
//     the machine leaves it (per run about 0.8 s on the multiplexer's thread
//     for TLS and HTTP/2, 0.7 s on the transfer threads for SHA-1 and writes,
//     0.6 s in the relay, and nginx's), the reference by round trips.
// Then the bytes on the wire (nginx's $bytes_sent in the TLS server's log) of
// a fresh synchronisation of a compressible release, published without and
// with kivpublish --precompress.
// Needs the test servers (scripts/servers.sh start; source $KIV_RUN/env).
// "bench_freshsync --h2-only N": N runs of our HTTP/2 synchronisation alone,
// with this process's CPU time (the relay's included), for profiling.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "delayrelay.h"
#include "platform/sha1.h"
#include "proxy/proxyconfig.h"
#include "publisher.h"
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

// Text files that compress as a client's configuration, scripts and
// documents do: 400 files, about 16 MiB.
void GenerateCompressible(const std::string& folder) {
  namespace fs = std::filesystem;
  std::mt19937_64 random(11);
  for (int i = 0; i < 400; ++i) {
    std::string text;
    const std::size_t size = 20000 + random() % 60000;
    while (text.size() < size)
      text += "<entry id=\"" + std::to_string(random() % 100000) + "\" name=\"item" + std::to_string(random() % 5000) +
              "\" enabled=\"" + (random() % 2 ? "true" : "false") + "\"/>\n";
    const fs::path path = fs::path(folder) / ("conf/d" + std::to_string(i % 20) + "/c" + std::to_string(i) + ".xml");
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
}

// Sum of $bytes_sent of the TLS server's log lines, from byte `from` of the
// log on, whose request names `folder`.
std::uint64_t SentBytes(const std::string& log, std::uint64_t from, const std::string& folder) {
  std::ifstream in(log, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::uint64_t total = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("/" + folder + "/") == std::string::npos) continue;
    // <protocol> <connection> "<request>" <status> <bytes_sent> "<content coding>"
    const std::size_t quote = line.find("\" ", line.find('"') + 1);
    if (quote == std::string::npos) continue;
    std::istringstream fields(line.substr(quote + 2));
    int status = 0;
    std::uint64_t bytes = 0;
    fields >> status >> bytes;
    total += bytes;
  }
  return total;
}

std::uint64_t FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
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

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // "--h2-only N": N timed runs of our HTTP/2 synchronisation alone, no
  // reference (for profiling).
  const int h2Only = argc == 3 && std::string(argv[1]) == "--h2-only" ? std::atoi(argv[2]) : 0;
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

  const std::string tlsPort = Env("KIV_HTTPS_PORT"), ca = Env("KIV_TEST_CA"), run = Env("KIV_RUN");
  TDelayRelay relay(std::stoi(port), std::chrono::milliseconds(20));
  TDelayRelay tlsRelay(std::stoi(tlsPort), std::chrono::milliseconds(20));
  // One curl process, one connection reused, every URL with its output file.
  auto measure = [&](const std::string& base, int rounds, double& ours, double& reference) {
    const bool tls = base.rfind("https:", 0) == 0;
    const fs::path config = work / "curl.config";
    fs::create_directories(work);
    {
      std::ofstream out(config);
      out << "silent\nfail\ncreate-dirs\n";
      if (tls) out << "cacert = \"" << ca << "\"\n";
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
      if (tls) sync.Downloader().HTTPSender().CABundle = ca;
      ours = std::min(ours, Seconds([&] { sync.Synchronize(base, {}, local, proxy, ""); }));
      for (const std::string& name : names)
        if (!fs::exists(fs::path(local) / name)) {
          std::cerr << "the synchronised folder is incomplete\n";
          std::exit(1);
        }
    }
  };
  if (h2Only > 0) {
    const std::string base = "https://127.0.0.1:" + std::to_string(tlsRelay.Port()) + "/bench-freshsync";
    for (int round = 0; round < h2Only; ++round) {
      const std::string local = (work / "ours").string();
      fs::remove_all(local);
      kiv::TProxyConfig proxy;
      kiv::TFileSinchronizer sync;
      sync.Downloader().HTTPSender().CABundle = ca;
      rusage before{}, after{};
      getrusage(RUSAGE_SELF, &before);
      const double seconds = Seconds([&] { sync.Synchronize(base, {}, local, proxy, ""); });
      getrusage(RUSAGE_SELF, &after);
      const auto cpu = [](const timeval& a, const timeval& b) {
        return (b.tv_sec - a.tv_sec) + (b.tv_usec - a.tv_usec) / 1e6;
      };
      std::printf("ours over HTTPS h2 + 20 ms: %.3f s (this process, relay included: user %.3f s, system %.3f s)\n",
                  seconds, cpu(before.ru_utime, after.ru_utime), cpu(before.ru_stime, after.ru_stime));
      std::fflush(stdout);
    }
    fs::remove_all(serverDir);
    fs::remove_all(work);
    return 0;
  }
  double ours = 0, reference = 0, oursDelayed = 0, referenceDelayed = 0;
  measure(baseURL, 3, ours, reference);
  measure("http://127.0.0.1:" + std::to_string(relay.Port()) + "/bench-freshsync", 1, oursDelayed, referenceDelayed);
  double oursTLS = 0, referenceTLS = 0;
  measure("https://127.0.0.1:" + std::to_string(tlsRelay.Port()) + "/bench-freshsync", 1, oursTLS, referenceTLS);
  fs::remove_all(serverDir);

  // Bytes on the wire of a compressible release, plain and precompressed.
  const std::string textDir = www + "/bench-freshsync-text";
  const std::string log = run + "/nginx/tls.log";
  fs::remove_all(textDir);
  GenerateCompressible(textDir);
  std::uint64_t wire[2] = {0, 0};
  for (const bool precompress : {false, true}) {
    kiv::TPublishOptions options;
    options.ReleaseDir = textDir;
    options.Precompress = precompress;
    kiv::Publish(options);
    const std::string local = (work / "text").string();
    fs::remove_all(local);
    const std::uint64_t from = FileSize(log);
    kiv::TProxyConfig proxy;
    kiv::TFileSinchronizer sync;
    sync.Downloader().HTTPSender().CABundle = ca;
    sync.Synchronize("https://127.0.0.1:" + tlsPort + "/bench-freshsync-text", {}, local, proxy, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last log lines
    wire[precompress ? 1 : 0] = SentBytes(log, from, "bench-freshsync-text");
  }
  fs::remove_all(textDir);
  fs::remove_all(work);
  std::printf("freshsync: %d files, 200 MiB, nginx on loopback; reference: sequential curl --config\n", kFiles);
  std::printf("  %-28s %9s %9s %8s\n", "link", "ours s", "curl s", "ratio");
  std::printf("  %-28s %9.3f %9.3f %8.2f (target <= 1.00)\n", "loopback", ours, reference, ours / reference);
  std::printf("  %-28s %9.3f %9.3f %8.2f (target <= 0.40)\n", "loopback + 20 ms, HTTP/1.1", oursDelayed,
              referenceDelayed, oursDelayed / referenceDelayed);
  std::printf("  %-28s %9.3f %9.3f %8.3f (target <= 0.05; reference: sequential curl over HTTPS)\n",
              "loopback + 20 ms, HTTPS h2", oursTLS, referenceTLS, oursTLS / referenceTLS);
  std::printf("freshsync: bytes on the wire, 400 text files (HTTPS, answers with headers)\n");
  std::printf("  %-28s %12llu\n", "plain publication", static_cast<unsigned long long>(wire[0]));
  std::printf("  %-28s %12llu (%.2f of plain)\n", "kivpublish --precompress", static_cast<unsigned long long>(wire[1]),
              wire[0] > 0 ? static_cast<double>(wire[1]) / static_cast<double>(wire[0]) : 0.0);
  return 0;
}
