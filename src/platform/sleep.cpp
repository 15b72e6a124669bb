/*
 * Sleeps through std::this_thread::sleep_for.
 */
#include "platform/sleep.h"

#include <chrono>
#include <thread>

namespace kiv {

void SleepMs(unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace kiv
