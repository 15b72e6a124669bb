// Binary patches against the reference of a whole-file update, for pairs of
// real files given on the command line (bench/deltas/deltas.sh fetches them):
//   bench_deltas KIND LABEL OLD NEW [KIND LABEL OLD NEW ...]
// KIND names the target the patch is held to: "exe" (patch at most 10% of the
// changed file), "jar" (no target: a jar as shipped is the reference for the
// reproducible one), "rjar" (at most 5%). For each pair it prints the bytes on
// the wire (whole file, gzip-compressed whole file as a web server would send
// it, zstd patch), the patch's creation time and peak memory (in a child
// process, getrusage), and the apply time per 10 MB of result (target: at
// most 0.2 s), checked against the new file's SHA-1.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "deltawriter.h"
#include "platform/filestream.h"
#include "platform/sha1.h"
#include "update/deltapatch.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string GzipSize(const std::string& data) {
  z_stream stream{};
  // gzip wrapper, level 6: what nginx's gzip module sends by default.
  if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

struct TChildCost {
  double Seconds = 0;
  long PeakKiB = 0;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs `work` in a child process: its wall time and its own peak memory. The
// child reads its files itself, and this process holds little when it forks
// (what it freed is given back first), so the peak is the work's.
template <typename Work>
TChildCost InChild(Work work) {
  malloc_trim(0);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    try {
      work();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "bench_deltas: %s\n", error.what());
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_deltas: the child failed\n");
    std::exit(1);
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss};
}

void Row(const char* kind, const std::string& label, const std::string& oldPath, const std::string& newPath,
         const std::string& scratch) {
  const std::string patchPath = scratch + "/" + label + ".zstpatch";
  const TChildCost make = InChild([&] {
    const std::string patch = kiv::MakeDeltaPatch(kiv::ReadWholeFile(oldPath), kiv::ReadWholeFile(newPath));
    kiv::TFileStream file(patchPath, kiv::TFileStream::fmCreate);
    file.Write(patch.data(), patch.size());
    file.Close();
  });
  const std::string output = scratch + "/" + label + ".out";
  const TChildCost apply = InChild([&] {
    std::remove(output.c_str());
    kiv::ApplyDeltaPatch(kiv::ReadWholeFile(oldPath), patchPath, output);
  });
  const std::string base = kiv::ReadWholeFile(oldPath), target = kiv::ReadWholeFile(newPath);
  const std::string patch = kiv::ReadWholeFile(patchPath);
  const std::size_t gzip = GzipSize(target).size();
  const std::size_t zstdWhole = kiv::ZstdCompress(target).size();

  // Applying: repeated for a second at least, each result checked; wall
  // time and this process's processor time (a loaded machine stretches the
  // first, not the second).
  int runs = 0;
  const auto start = Clock::now();
  const double cpuStart = CpuSeconds();
  do {
    std::remove(output.c_str());
    if (kiv::ApplyDeltaPatch(base, patchPath, output) != kiv::SHA1OfBuffer(target)) {
      std::fprintf(stderr, "bench_deltas: %s: the patch does not give the new file\n", label.c_str());
      std::exit(1);
    }
    ++runs;
  } while (Clock::now() - start < std::chrono::seconds(1) || runs < 3);
  const double applySeconds = std::chrono::duration<double>(Clock::now() - start).count() / runs;
  const double applyCpu = (CpuSeconds() - cpuStart) / runs;
  std::remove(output.c_str());
  const double scale = 10e6 / static_cast<double>(std::max<std::size_t>(target.size(), 1));
  const double per10MB = applySeconds * scale, cpuPer10MB = applyCpu * scale;

  const double patchShare = 100.0 * static_cast<double>(patch.size()) / static_cast<double>(target.size());
  std::printf("%-22s %11zu %11zu %11zu %11zu %7.2f%% %7.2f%% %8.2f s %7.0f MiB %7.3f s %6.0f MiB\n", label.c_str(),
              target.size(), gzip, zstdWhole, patch.size(), patchShare,
              100.0 * static_cast<double>(patch.size()) / static_cast<double>(gzip), make.Seconds,
              static_cast<double>(make.PeakKiB) / 1024, per10MB, static_cast<double>(apply.PeakKiB) / 1024);
  const std::string k = kind;
  const double limit = k == "exe" ? 10.0 : k == "rjar" ? 5.0 : -1;
  if (limit > 0)
    std::printf("    target: patch <= %.0f%% of the changed file: %.2f%% %s\n", limit, patchShare,
                patchShare <= limit ? "met" : "NOT MET");
  std::printf("    target: apply <= 0.2 s per 10 MB: %.3f s wall, %.3f s processor %s\n", per10MB, cpuPer10MB,
              cpuPer10MB <= 0.2 ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 1) % 4 != 0) {
    std::fprintf(stderr, "usage: bench_deltas KIND LABEL OLD NEW [KIND LABEL OLD NEW ...]\n");
    return 2;
  }
  char scratch[] = "/tmp/bench-deltas-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  std::printf(
      "zstd level %d with the old file as prefix, long-distance matching; whole-file references: the file, "
      "gzip -6, zstd -%d\n",
      kiv::kDeltaLevel, kiv::kDeltaLevel);
  std::printf("%-22s %11s %11s %11s %11s %8s %8s %10s %11s %9s %10s\n", "pair", "whole", "gzip", "zstd", "patch",
              "/whole", "/gzip", "create", "create mem", "apply/10MB", "apply mem");
  for (int i = 1; i + 3 < argc; i += 4) Row(argv[i], argv[i + 1], argv[i + 2], argv[i + 3], scratch);
  std::string cleanup = std::string("rm -rf ") + scratch;
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
