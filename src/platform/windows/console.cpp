/*
 * Gives a process that has no standard error handle its parent's console, if there is one, and
 * reopens stdout and stderr on it.
 */
#include "platform/console.h"

#include <windows.h>

#include <cstdio>

namespace kiv {

void AttachParentConsole() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  FILE* stream = nullptr;
  freopen_s(&stream, "CONOUT$", "w", stdout);
  freopen_s(&stream, "CONOUT$", "w", stderr);
}

}  // namespace kiv
