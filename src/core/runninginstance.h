#pragma once
// The check for a client that is already running, made before each update
// when the configuration asks for a unique instance.

#include <string>

namespace kiv {

// Looks for a running process of this user named `appExecutablePath`
// (FindProcessByName; another user's client is never asked about nor ended).
// None: true. Otherwise asks, titled `programName`, whether to end it
// (skillpreviousapplication; "Sim", the default, or "Nao"): "Sim" ends that
// process (KillProcess, not awaited) and gives true, or raises KillProcess's
// EOSError when it cannot be ended (the update then does not run over a
// client that still holds its files); any other answer, closing the dialog
// included, leaves it running and gives false.
bool CheckRunningInstance(const std::string& programName, const std::string& appExecutablePath);

}  // namespace kiv
