#include "platform/processcommandline.h"

#include <windows.h>

#include "platform/windows/wide.h"

namespace kiv {

std::string ProcessArgumentsLine() { return SkipProgramName(Narrow(GetCommandLineW())); }

}  // namespace kiv
