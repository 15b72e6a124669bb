/*
 * Reports no connection as metered: this version always answers false.
 */
#include "platform/meteredconnection.h"

namespace kiv {

bool IsMeteredConnection() { return false; }

}  // namespace kiv
