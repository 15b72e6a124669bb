// Origin load through a caching proxy (nginx proxy_cache in front of the
// origin, both started by scripts/servers.sh). A release of 400 files (300
// single files and 100 in one archive, about 20 MiB) is installed in 20 client
// folders; then a new release changes a quarter of the single files and one
// archived file, and the 20 clients update through the cache, one after
// another. Counted in the origin's access log: the body bytes of the files and
// archives it served, against the bytes one client needs (the changed files
// and the archive). Target: at most 1.1 (each changed content served once).
// Reference: the same 20 updates asked for the way launchers did before, each
// request with the time in milliseconds ("i=<ms>"), which no cache can share.
// Needs the test servers (scripts/servers.sh start; source $KIV_RUN/env).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/filewalk.h"
#include "platform/sha1.h"
#include "proxy/proxyconfig.h"
#include "publisher.h"
#include "update/filecomparation.h"
#include "update/filesynchronizer.h"
#include "update/httpdownloader.h"

namespace {

namespace fs = std::filesystem;

constexpr int kClients = 20;
constexpr int kSingleFiles = 300;
constexpr int kArchivedFiles = 100;
constexpr char kFolder[] = "bench-origincache";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : value;
}

void WriteRandom(const fs::path& path, std::size_t size, std::mt19937_64& random) {
  std::string content(size, '\0');
  for (auto& c : content) c = static_cast<char>(random());
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

void Publish(const std::string& folder) {
  kiv::TPublishOptions options;
  options.ReleaseDir = folder;
  options.Archives = {{"app/lib/libs.kivzip", {"app/lib/*.jar"}}};
  kiv::Publish(options);
}

// Body bytes the origin served for the benchmark's folder since `offset` of
// its log: files and archives, and the list's own resources apart.
struct TOriginBytes {
  std::uint64_t Files = 0;
  std::uint64_t Lists = 0;
  std::uint64_t Requests = 0;
};
TOriginBytes OriginBytesSince(const std::string& log, std::uintmax_t offset) {
  std::ifstream in(log, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  const std::regex line(std::string("\"GET /") + kFolder + "/([^ ?]*)[^\"]*\" (\\d+) (\\d+) ");
  TOriginBytes bytes;
  std::smatch match;
  for (std::string text; std::getline(in, text);) {
    if (!std::regex_search(text, match, line)) continue;
    const std::string name = match[1];
    const std::uint64_t body = std::stoull(match[3]);
    ++bytes.Requests;
    if (name == "SHA1SUMS" || name == "SHA1SUMS.minisig" || name == "VERSAOINFO")
      bytes.Lists += body;
    else
      bytes.Files += body;
  }
  return bytes;
}

void CopyFolder(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

}  // namespace

int main() {
  const std::string www = Env("KIV_TEST_WWW"), cachePort = Env("KIV_CACHE_PORT"), run = Env("KIV_RUN");
  if (www.empty() || cachePort.empty() || run.empty()) {
    std::cerr << "test servers not running: scripts/servers.sh start; source $KIV_RUN/env\n";
    return 1;
  }
  const std::string log = run + "/nginx/origin.log";
  const fs::path serverDir = fs::path(www) / kFolder;
  const std::string baseURL = "http://127.0.0.1:" + cachePort + "/" + kFolder;
  const fs::path work = fs::temp_directory_path() / "kiv-bench-origincache";
  fs::remove_all(serverDir);
  fs::remove_all(work);

  // New content on every run: what an earlier run left in the cache is never hit.
  std::mt19937_64 random(std::random_device{}());
  for (int i = 0; i < kSingleFiles; ++i)
    WriteRandom(serverDir / ("app/bin/f" + std::to_string(i) + ".bin"), 40000 + random() % 80000, random);
  for (int i = 0; i < kArchivedFiles; ++i)
    WriteRandom(serverDir / ("app/lib/j" + std::to_string(i) + ".jar"), 2000 + random() % 6000, random);
  Publish(serverDir.string());

  // Every client holds release 1.
  kiv::TProxyConfig proxy;
  const fs::path seed = work / "seed";
  {
    kiv::TFileSinchronizer sync;
    sync.Synchronize(baseURL, {}, seed.string(), proxy, "");
  }

  // Release 2: a quarter of the single files and one archived file change.
  std::uint64_t changedBytes = 0;
  for (int i = 0; i < kSingleFiles; i += 4) {
    const fs::path path = serverDir / ("app/bin/f" + std::to_string(i) + ".bin");
    WriteRandom(path, 40000 + random() % 80000, random);
    changedBytes += fs::file_size(path);
  }
  WriteRandom(serverDir / "app/lib/j7.jar", 5000, random);
  Publish(serverDir.string());
  changedBytes += fs::file_size(serverDir / "app/lib/libs.kivzip");
  kiv::TFileHashList release2;
  kiv::LoadFileHashList((serverDir / "SHA1SUMS").string(), release2);

  auto updateAll = [&](const std::function<void(const std::string& client)>& update) {
    for (int client = 0; client < kClients; ++client) CopyFolder(seed, work / ("client" + std::to_string(client)));
    const std::uintmax_t offset = fs::exists(log) ? fs::file_size(log) : 0;
    for (int client = 0; client < kClients; ++client) update((work / ("client" + std::to_string(client))).string());
    return OriginBytesSince(log, offset);
  };

  // The launcher as it is.
  const TOriginBytes ours = updateAll([&](const std::string& client) {
    kiv::TFileSinchronizer sync;
    sync.Synchronize(baseURL, {}, client, proxy, "");
    if (kiv::SHA1OfFile(client + "/app/lib/j7.jar") != kiv::SHA1OfFile((serverDir / "app/lib/j7.jar").string())) {
      std::cerr << "a client did not reach release 2\n";
      std::exit(1);
    }
  });

  // The time-based parameter: the same resources, each request with the time.
  const TOriginBytes timed = updateAll([&](const std::string& client) {
    kiv::THTTPDownloader downloader;
    downloader.DownloadToString(kiv::AddNoCacheParameter(baseURL + "/SHA1SUMS"));
    std::set<std::string> fetched;
    for (const kiv::TFileHash& entry : release2) {
      const std::string name = entry.Archive.empty() ? entry.FileName : entry.Archive;
      if (kiv::SHA1OfFile(client + "/" + entry.FileName) == entry.Digest || !fetched.insert(name).second) continue;
      downloader.DownloadToString(kiv::AddNoCacheParameter(baseURL + "/" + name));
    }
  });

  fs::remove_all(serverDir);
  fs::remove_all(work);
  std::printf("origincache: %d clients update through nginx proxy_cache; %d files, %.1f MiB changed per client\n",
              kClients, kSingleFiles / 4 + 1, static_cast<double>(changedBytes) / (1 << 20));
  std::printf("  %-30s %14s %12s %10s\n", "requests", "origin files B", "origin list B", "ratio");
  std::printf("  %-30s %14llu %12llu %10.2f (target <= 1.10)\n", "i=<listed sha1> (launcher)",
              static_cast<unsigned long long>(ours.Files), static_cast<unsigned long long>(ours.Lists),
              static_cast<double>(ours.Files) / static_cast<double>(changedBytes));
  std::printf("  %-30s %14llu %12llu %10.2f (reference)\n", "i=<milliseconds> (before)",
              static_cast<unsigned long long>(timed.Files), static_cast<unsigned long long>(timed.Lists),
              static_cast<double>(timed.Files) / static_cast<double>(changedBytes));
  return 0;
}
