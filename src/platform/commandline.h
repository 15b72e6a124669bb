#pragma once
// Command lines: Windows command lines built from argument lists, in the form
// the C runtime (and CommandLineToArgvW) splits back into the same list; and
// the running program's own arguments in UTF-8.

#include <string>
#include <vector>

namespace kiv {

// One argument: left as it is when it is non-empty and holds no space, tab or
// double quote; otherwise enclosed in double quotes, with each double quote
// and the backslashes before a double quote (or before the closing quote)
// escaped by backslashes.
std::string QuoteArgument(const std::string& argument);

// The program path (quoted when it holds a space or tab; a path cannot hold a
// double quote) followed by each QuoteArgument, separated by single spaces.
std::string BuildCommandLine(const std::string& program, const std::vector<std::string>& arguments);

// The arguments the program was started with, without the program's name, in
// UTF-8. On Windows they are read from the wide command line (argc and argv,
// in the ANSI code page, would lose what it cannot hold); elsewhere they are
// argv[1..argc-1] as given. Raises EOSError when the system cannot split it.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes the standard output take bytes unchanged (no CR added before LF on
// Windows), for a program that writes a file's content there.
void SetBinaryStandardOutput();

}  // namespace kiv
