// A batch of parallel downloads against the fault server: a file that fails
// ends the batch at once, while the other transfers stall, and the caller's
// thread keeps running its pump until they wound down; and the worker pool
// underneath, whose thread list grows from its own threads.

#include "update/paralleldownloads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/fspath.h"
#include "platform/sha1.h"
#include "support/testsupport.h"
#include "update/workerpool.h"

namespace kiv {
namespace {

// The caller's thread: the pump must run there, never on a transfer's.
struct TPumpRecord {
  std::thread::id Caller = std::this_thread::get_id();
  std::atomic<int> Calls{0};
  std::atomic<bool> Elsewhere{false};
  std::function<void()> Pump() {
    return [this] {
      ++Calls;
      if (std::this_thread::get_id() != Caller) Elsewhere = true;
    };
  }
};

// Stalled transfers (an answer that stops after its first bytes and keeps
// its connection open, for a minute) come first in the batch; a later file
// fails at once. The caller, waiting for the first file, learns of the
// failure without waiting for the stall's time-out, and the batch ends with
// every transfer cut short. Over plain HTTP each transfer has a connection
// of its own; the time-out of a stall is 60 s, far beyond any run of this test.
TEST(ParallelDownloadsTest, AFailedFileEndsTheBatchWhileOthersStall) {
  struct Case {
    const char* name;
    std::vector<std::string> paths;  // the failing one last
    std::string error;
  };
  const Case cases[] = {
      {"404 behind stalls", {"stall/1000000/1000", "stall/1000000/1000", "stall/1000000/1000", "status/404/Gone"},
       "404 Gone"},
      {"cut-off error page behind stalls", {"stall/1000000/1000", "stall/1000000/1000", "status/500/Broken"},
       "500 Broken"},
      {"stalled headers, then a failure", {"stallheaders", "stall/1000000/1000", "status/404/Gone"},
       "404 Gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TTempFolder temp("batch");
    THTTPDownloader settings;
    settings.Pause = [](unsigned) {};
    settings.HTTPSender().StallTimeoutSeconds = 60;
    std::vector<TDownloadJob> jobs;
    for (std::size_t i = 0; i < c.paths.size(); ++i)
      jobs.push_back({testsupport::FaultURL(c.paths[i]), PathUtf8(temp.Path() / ("f" + std::to_string(i))), TSHA1Digest{}});
    TPumpRecord pump;
    {
      TParallelDownloads batch(settings, std::move(jobs), 0, TParallelDownloads::kMaxTransfers, nullptr, pump.Pump());
      const TDownloadOutcome& first = batch.Wait(0);
      ASSERT_TRUE(first.Error);
      try {
        std::rethrow_exception(first.Error);
      } catch (const EDownloadFailed& error) {
        EXPECT_EQ(error.Message(), c.error);
      } catch (const std::exception& error) {
        ADD_FAILURE() << "not the failure of the batch: " << error.what();
      }
      // Every later file answers with the same failure.
      for (std::size_t i = 1; i < c.paths.size(); ++i) EXPECT_EQ(batch.Wait(i).Error, first.Error) << i;
    }  // the stalled transfers are cut short here, the pump running meanwhile
    EXPECT_GT(pump.Calls.load(), 0);
    EXPECT_FALSE(pump.Elsewhere.load());
    // Nothing is left of the cancelled downloads.
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
  }
}

// The pool's thread list is grown by its own threads (Grow from a body)
// while Start may still be adding to it; every item is done once, and an
// item that ends the batch is the answer for those that did not succeed.
TEST(WorkerPoolTest, ThreadsGrowTheirPoolWhileItStarts) {
  for (int round = 0; round < 20; ++round) {
    constexpr std::size_t kItems = 64;
    std::atomic<int> runs{0};
    TWorkerPool<int> pool(kItems);
    pool.Start(8, [&] {
      pool.Grow(32);
      for (std::size_t index; pool.Take(index);) {
        ++runs;
        pool.Finish(index, static_cast<int>(index) * 2);
      }
    });
    for (std::size_t i = 0; i < kItems; ++i) ASSERT_EQ(pool.Wait(i), static_cast<int>(i) * 2);
    EXPECT_EQ(runs.load(), static_cast<int>(kItems));
    EXPECT_LE(pool.ThreadCount(), 32u);
  }
}

TEST(WorkerPoolTest, AnItemThatEndsTheBatchAnswersForTheOthersAndStopsIt) {
  std::atomic<int> stops{0};
  std::atomic<bool> cut{false};
  {
    TWorkerPool<std::string> pool(4, nullptr, [&] {
      ++stops;
      cut = true;
    });
    pool.Start(4, [&] {
      for (std::size_t index; pool.Take(index);) {
        if (index == 2) {
          pool.Finish(index, "failed", true);
          continue;
        }
        // The others hang until the stop procedure cuts them short.
        while (!cut) std::this_thread::yield();
        pool.Finish(index, "cancelled", true);
      }
    });
    EXPECT_EQ(pool.Wait(0), "failed");
    EXPECT_EQ(pool.Wait(3), "failed");
  }
  EXPECT_EQ(stops.load(), 1);
}

}  // namespace
}  // namespace kiv
