/*
 * Reads the program's arguments from the wide command line, and switches standard output to binary
 * mode.
 */
#include "platform/commandline.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>  // needs windows.h first
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/oserror.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {

// argc and argv are ignored because the wide command line keeps every character; entry 0, the
// program itself, is skipped.
std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  const TLocalPtr<LPWSTR> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!arguments.Get()) RaiseLastOSError("Cannot read the program's arguments");
  std::vector<std::string> result;
  for (int i = 1; i < count; ++i) result.push_back(Narrow(arguments.Get()[i]));
  return result;
}

// Binary mode stops "\n" from being written as "\r\n".
void SetBinaryStandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace kiv
