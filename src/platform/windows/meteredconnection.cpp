#include "platform/meteredconnection.h"

#include <windows.h>
// The Network List Manager's identifiers are defined here, not taken from a library.
#include <initguid.h>
#include <netlistmgr.h>

#include "platform/windows/handles.h"

namespace kiv {

bool IsMeteredConnection() {
  TComPtr<INetworkCostManager> costs;
  if (FAILED(CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL, IID_INetworkCostManager,
                              costs.OutVoid())))
    return false;
  DWORD cost = NLM_CONNECTION_COST_UNKNOWN;
  if (FAILED(costs->GetCost(&cost, nullptr))) return false;
  constexpr DWORD kPaid = NLM_CONNECTION_COST_FIXED | NLM_CONNECTION_COST_VARIABLE |
                          NLM_CONNECTION_COST_OVERDATALIMIT | NLM_CONNECTION_COST_ROAMING;
  return (cost & kPaid) != 0;
}

}  // namespace kiv
