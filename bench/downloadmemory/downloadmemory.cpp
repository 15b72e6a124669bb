// Peak resident memory while downloading a 1 GiB file.
//
// Serves a 1 GiB file from nginx ($KIV_TEST_WWW, $KIV_HTTP_PORT), downloads it
// with THTTPDownloader into a temporary folder and prints the process's peak
// resident set size (getrusage) against the 64 MiB target, with the ratio.
// Usage: bench_downloadmemory [size in MiB, default 1024]

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "update/httpdownloader.h"

namespace fs = std::filesystem;

namespace {

constexpr double kTargetMiB = 64.0;

double PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is the highest resident size the process has reached so far, so it never falls; on
  // Linux it is in KiB, e.g. 65536 KiB gives 64.0 MiB.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    std::fprintf(stderr, "%s is not set: run scripts/servers.sh start and source /tmp/kiv-servers/env\n", name);
    // Exits with status 2 when the variable is unset or empty, so callers never get an empty
    // string.
    std::exit(2);
  }
  return value;
}

// A file of `size` bytes with varied content, written in 1 MiB blocks.
void MakeFile(const fs::path& path, std::int64_t size) {
  std::vector<char> block(1 << 20);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Only whole blocks are written, so the file size rounds up to a multiple of 1 MiB; main's sizes
  // already are whole MiB.
  for (std::int64_t written = 0; written < size; written += static_cast<std::int64_t>(block.size())) {
    // Stamps each block's first byte with its MiB index (mod 256), so consecutive blocks differ;
    // e.g. the block at 3 MiB starts with byte 3.
    block[0] = static_cast<char>(written >> 20);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  if (!out) throw kiv::Exception("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t mib = argc > 1 ? std::atoll(argv[1]) : 1024;
  // Shifts MiB to bytes: the default 1024 gives 1073741824 bytes.
  const std::int64_t size = mib << 20;
  // The process id in both folder names keeps concurrent runs from sharing files.
  const fs::path www = fs::path(Env("KIV_TEST_WWW")) / ("bench-downloadmemory-" + std::to_string(getpid()));
  const fs::path local = fs::temp_directory_path() / ("kiv-bench-downloadmemory-" + std::to_string(getpid()));
  int status = 0;
  try {
    fs::create_directories(www);
    fs::create_directories(local);
    MakeFile(www / "big.bin", size);
    const std::string url = "http://127.0.0.1:" + Env("KIV_HTTP_PORT") + "/" + www.filename().string() + "/big.bin";

    // Peak before the download includes generating the file, so the later peak is the maximum of
    // both phases.
    const double before = PeakResidentMiB();
    kiv::THTTPDownloader downloader;
    const auto start = std::chrono::steady_clock::now();
    downloader.Download(url, (local / "big.bin").string());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double peak = PeakResidentMiB();

    if (static_cast<std::int64_t>(fs::file_size(local / "big.bin")) != size) throw kiv::Exception("size mismatch");
    std::printf("download of %lld MiB: %.2f s (%.0f MiB/s)\n", static_cast<long long>(mib), seconds,
                static_cast<double>(mib) / seconds);
    std::printf("peak resident memory: %.1f MiB (%.1f MiB before the download)\n", peak, before);
    std::printf("ratio to the 64 MiB target: %.3f (%s)\n", peak / kTargetMiB,
                peak <= kTargetMiB ? "within target" : "OVER TARGET");
    // Exit status: 0 within target, 1 over target, 2 on any exception.
    status = peak <= kTargetMiB ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_downloadmemory: %s\n", e.what());
    status = 2;
  }
  // The error_code overloads keep cleanup from throwing, so it runs after both success and
  // failure.
  std::error_code ignored;
  fs::remove_all(www, ignored);
  fs::remove_all(local, ignored);
  return status;
}
