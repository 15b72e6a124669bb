#include "platform/comapartment.h"

#include <objbase.h>
#include <windows.h>

namespace kiv {

TComApartment::TComApartment() {
  // S_OK and S_FALSE (already initialised in this mode) both need a matching
  // CoUninitialize; RPC_E_CHANGED_MODE does not.
  initialized_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

TComApartment::~TComApartment() {
  if (initialized_) CoUninitialize();
}

}  // namespace kiv
