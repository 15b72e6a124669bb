/*
 * Puts the calling thread into background processing mode for the object's lifetime, and ends that
 * mode only if entering it succeeded.
 */
#include "platform/backgroundpriority.h"

#include <windows.h>

namespace kiv {

TBackgroundPriority::TBackgroundPriority() {
  Enter();
  lowered_ = SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN) != FALSE;
}

TBackgroundPriority::~TBackgroundPriority() {
  if (lowered_) SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_END);
  Leave();
}

}  // namespace kiv
