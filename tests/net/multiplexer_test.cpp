// The multiplexer's driving thread against the fault server: a transfer
// cancelled while its server says nothing leaves at once, and a copy that
// cannot be made in a callback (no memory) ends that transfer with the
// error instead of ending the process; the multiplexer goes on serving.
//
// No memory on demand: this executable replaces the global operator new, so
// that allocations of at least kFailFrom bytes fail, while armed, on every
// thread but the test's (the driving thread's copies of body parts; the
// test's own thread, which takes the parts, allocates as usual).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "net/httpclient.h"
#include "net/httpmultiplexer.h"
#include "support/testsupport.h"

namespace {

std::atomic<bool> gFailArmed{false};
std::atomic<std::thread::id> gSpared{};
constexpr std::size_t kFailFrom = 4096;

}  // namespace

// The replacements pair malloc with free, which the compiler cannot see across them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (gFailArmed.load(std::memory_order_relaxed) && size >= kFailFrom && std::this_thread::get_id() != gSpared.load())
    throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace kiv {
namespace {

// Armed for one scope.
struct TFailingAllocations {
  TFailingAllocations() {
    gSpared = std::this_thread::get_id();
    gFailArmed = true;
  }
  ~TFailingAllocations() { gFailArmed = false; }
};

TEST(HTTPMultiplexerTest, CancelledTransfersLeaveAtOnceWhateverTheServerDoes) {
  THTTPMultiplexer multiplexer;
  for (const char* path : {"stallheaders", "stall/1000000/20000"}) {
    SCOPED_TRACE(path);
    THTTPClient client;
    client.Multiplexer = &multiplexer;
    client.StallTimeoutSeconds = 60;
    std::atomic<bool> cancel{false};
    client.Cancel = &cancel;
    std::atomic<bool> bodyArrived{false};
    client.OnBody = [&](const char*, std::size_t) { bodyArrived = true; };
    std::thread canceller([&] {
      // Once the request is under way (for the stalled body: once bytes came).
      while (std::string(path) != "stallheaders" && !bodyArrived) std::this_thread::yield();
      cancel = true;
      multiplexer.Wake();
    });
    EXPECT_THROW(client.HTTPMethod("GET", testsupport::FaultURL(path)), ETransferCancelled);
    canceller.join();
    // A request asked for after the cancel is refused before it starts.
    EXPECT_THROW(client.HTTPMethod("GET", testsupport::FaultURL("ok/10")), ETransferCancelled);
  }
}

TEST(HTTPMultiplexerTest, NoMemoryInACallbackEndsThatTransferOnly) {
  THTTPMultiplexer multiplexer;
  THTTPClient client;
  client.Multiplexer = &multiplexer;
  std::size_t received = 0;
  client.OnBody = [&](const char*, std::size_t size) { received += size; };
  {
    const TFailingAllocations failing;
    EXPECT_THROW(client.HTTPMethod("GET", testsupport::FaultURL("ok/1000000")), std::bad_alloc);
  }
  EXPECT_LT(received, 1000000u);
  // The driving thread lives on: the next transfer comes whole.
  received = 0;
  ASSERT_TRUE(client.HTTPMethod("GET", testsupport::FaultURL("ok/1000000")));
  EXPECT_EQ(client.ResultCode(), 200);
  EXPECT_EQ(received, 1000000u);
}

}  // namespace
}  // namespace kiv
