#pragma once
// Whether the computer's connection is paid by the byte (a mobile plan, a
// tethered phone, a connection the user marked metered): then nothing is
// fetched that the user did not ask for.
//
// Windows: the Network List Manager's INetworkCostManager::GetCost for the
// machine's connections as a whole (destination nullptr), a COM object
// created on the calling thread, which needs COM (platform/comapartment.h).
// Metered when the cost carries NLM_CONNECTION_COST_FIXED, _VARIABLE,
// _OVERDATALIMIT or _ROAMING; unrestricted or unknown is not. When the
// object cannot be created or does not answer (Wine's answers unrestricted)
// the connection counts as not metered. POSIX: never metered (no system
// interface the launcher could rely on).

namespace kiv {

bool IsMeteredConnection();

}  // namespace kiv
