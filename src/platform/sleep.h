#pragma once

namespace kiv {

// Blocks the calling thread for the given number of milliseconds.
void SleepMs(unsigned milliseconds);

}  // namespace kiv
