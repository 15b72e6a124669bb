#pragma once
// This process's own command line, for options whose last one takes the rest
// of the line as it was typed (a folder with blanks, unquoted).

#include <string>
#include <vector>

namespace kiv {

// Everything after the program's name, leading blanks removed. Windows: from
// GetCommandLineW. Elsewhere: the arguments joined with QuoteArgument.
std::string ProcessArgumentsLine();

// The same arguments one by one, as the C runtime would split them
// (Windows: CommandLineToArgvW), for starting this program again with them.
std::vector<std::string> ProcessArguments();

// The part of a Windows command line after its first token (the program),
// leading blanks and tabs removed. The first token ends at the next blank or
// tab, or, when it starts with a double quote, at the closing quote.
std::string SkipProgramName(const std::string& commandLine);

}  // namespace kiv
