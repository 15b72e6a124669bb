#pragma once
// The check for a client that is already running, made before each update
// when the configuration asks for a unique instance.

#include <functional>
#include <string>

#include "platform/processlist.h"

namespace kiv {

// How a running copy is ended: KillProcess, which raises EOSError when it
// cannot end it.
using TEndProcess = std::function<void(TProcessId)>;

// Looks for a running process of this user whose image is the file
// `clientPath` (the client folder joined with AppExecutablePath), by its full
// path (FindProcessByName): a program of the same name elsewhere, or another
// user's client, is never asked about nor ended.
// None: true. Otherwise asks, titled `programName`, whether to end it
// (skillpreviousapplication; "Sim", the default, or "Nao"): "Sim" ends that
// process (`endProcess`, not awaited) and gives true; any other answer,
// closing the dialog included, leaves it running and gives false.
//
// A copy that cannot be ended (an elevated one, access denied) still holds
// its files, so no update may run: the user is told so
// (skillpreviousapplicationfailed with the error) and chooses "Tentar
// novamente" (the default: looks again, and ends what still runs) or
// "Desistir" (or closes the dialog): false, with the last error's text (in
// the logs' language) in `*notEnded` when given.
bool CheckRunningInstance(const std::string& programName, const std::string& clientPath,
                          const TEndProcess& endProcess = KillProcess, std::string* notEnded = nullptr);

}  // namespace kiv
