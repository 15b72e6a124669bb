#pragma once
// Reading a password typed at the console without showing it.

#include <optional>
#include <string>

namespace kiv {

// Writes `prompt` to the standard error and reads one line from the standard
// input with echo switched off. nullopt when the standard input is no console
// (a password is then never read from a pipe by accident) or its echo cannot
// be switched off (nothing is then written or read).
std::optional<std::string> ReadPasswordFromConsole(const std::string& prompt);

}  // namespace kiv
