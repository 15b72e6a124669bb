// Bytes on the wire of a no-op start: a client folder in step with a release of
// 5,000 listed files, synchronised against nginx. The bytes are counted from
// nginx's access log (answer bytes with headers plus request bytes, the last
// two fields of the "kivbytes" format of scripts/servers.sh) for:
//   - the reference: the list fetched whole with the cache-busting parameter,
//     as every start did before (a first start: no validators yet);
//   - a no-op start: the list asked for with its validators (target: at most
//     1 KB in all).
// Needs the test servers (scripts/servers.sh start; source $KIV_RUN/env).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/sha1.h"
#include "proxy/proxyconfig.h"
#include "update/filecomparation.h"
#include "update/filesynchronizer.h"

namespace {

constexpr int kFiles = 5000;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : value;
}

std::size_t LineCount(const std::string& path) {
  std::ifstream file(path);
  std::size_t count = 0;
  for (std::string line; std::getline(file, line);) ++count;
  return count;
}

// Sum of the last two fields of the log lines after `skip` that name `site`.
long long BytesSince(const std::string& path, std::size_t skip, const std::string& site) {
  std::ifstream file(path);
  std::string line;
  long long total = 0;
  for (std::size_t n = 0; std::getline(file, line); ++n) {
    if (n < skip || line.find("/" + site + "/") == std::string::npos) continue;
    const std::size_t last = line.rfind(' ');
    const std::size_t before = line.rfind(' ', last - 1);
    total += std::atoll(line.c_str() + before + 1) + std::atoll(line.c_str() + last + 1);
  }
  return total;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const std::string www = Env("KIV_TEST_WWW"), port = Env("KIV_HTTP_PORT"), run = Env("KIV_RUN");
  if (www.empty() || port.empty()) {
    std::cerr << "test servers not running: scripts/servers.sh start; source $KIV_RUN/env\n";
    return 1;
  }
  const std::string log = (run.empty() ? std::string("/tmp/kiv-servers") : run) + "/nginx/access.log";
  const std::string site = "bench-listbytes";
  const fs::path serverDir = fs::path(www) / site;
  const fs::path localDir = fs::temp_directory_path() / "kiv-bench-listbytes";
  fs::remove_all(serverDir);
  fs::remove_all(localDir);
  // Small files: the list is what matters here. Both folders hold them.
  std::string list;
  for (int i = 0; i < kFiles; ++i) {
    const std::string relative = "app/dir" + std::to_string(i % 50) + "/file" + std::to_string(i) + ".bin";
    const std::string content = "content " + std::to_string(i);
    for (const fs::path& root : {serverDir, localDir}) {
      fs::create_directories((root / relative).parent_path());
      std::ofstream(root / relative, std::ios::binary) << content;
    }
    list += kiv::FormatFileHashLine(kiv::TFileHash{relative, kiv::SHA1OfBuffer(content), ""}) + "\n";
  }
  std::ofstream(serverDir / "SHA1SUMS", std::ios::binary) << list;
  // Published an hour ago: validators of a list changed within the last minute
  // are not kept (they could match the next list too).
  fs::last_write_time(serverDir / "SHA1SUMS", fs::file_time_type::clock::now() - std::chrono::hours(1));

  kiv::TProxyConfig proxy;
  kiv::TFileSinchronizer sync;
  const std::string baseURL = "http://127.0.0.1:" + port + "/" + site;
  auto measure = [&] {
    const std::size_t mark = LineCount(log);
    sync.Synchronize(baseURL, {}, localDir.string(), proxy, "");
    // nginx writes its log line when the answer is done; the call returned after that.
    return BytesSince(log, mark, site);
  };
  const long long full = measure();
  const bool firstWasWhole = !sync.Downloader().NotModified();
  const long long noop = measure();
  if (!firstWasWhole || !sync.Downloader().NotModified()) {
    std::cerr << "unexpected answers: the list was not fetched whole, then confirmed with 304\n";
    return 1;
  }
  std::printf("listbytes: no-op start, %d listed files (list %zu bytes); reference: the whole list fetched\n", kFiles,
              list.size());
  std::printf("  %-34s %10s %8s\n", "start", "bytes", "ratio");
  std::printf("  %-34s %10lld %8.4f\n", "whole list (every start before)", full, 1.0);
  std::printf("  %-34s %10lld %8.4f (target <= 1024 bytes)\n", "no-op start with validators", noop,
              static_cast<double>(noop) / static_cast<double>(full));
  fs::remove_all(serverDir);
  fs::remove_all(localDir);
  return 0;
}
