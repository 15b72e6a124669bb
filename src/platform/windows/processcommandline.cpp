/*
 * Gives the process's command line in UTF-8, either as the text after the program name or split
 * into arguments by the shell's rules.
 */
#include "platform/processcommandline.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/windows/wide.h"

namespace kiv {

std::string ProcessArgumentsLine() { return SkipProgramName(Narrow(GetCommandLineW())); }

std::vector<std::string> ProcessArguments() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> result;
  if (arguments == nullptr) return result;
  // Element 0 is the program name, so the list starts at 1.
  for (int i = 1; i < count; ++i) result.push_back(Narrow(arguments[i]));
  LocalFree(arguments);
  return result;
}

}  // namespace kiv
