#pragma once
// Running the client: start it with its configured arguments, copy what it
// writes into the log file, wait for its exit code.

#include <cstdint>
#include <string>

namespace kiv {

// The log file of a client: the folder of `executablePath` (up to, not
// including, its last "\" or "/"), the system's folder delimiter, and
// `logFile` with every slash turned into that delimiter. With no folder in the
// executable path the log is taken relative to the current folder.
// "C:\KIV\app\kiv-cliente.exe" and "log/kiv-launcher.log" give
// "C:\KIV\app\log\kiv-launcher.log".
std::string ClientLogPath(const std::string& executablePath, const std::string& logFile);

// Starts the client `executablePath` with the arguments that the list rule
// (SplitDelimitedList) finds in `parameters`, empty items left out ("a,,b" and
// "a,b," both give a and b), in the launcher's working folder and environment,
// waits until it has ended and returns its exit code. The client inherits
// nothing of the launcher's beyond its standard handles.
//
// `logFile` empty: the client shares the launcher's standard handles.
// Otherwise every byte the client writes to its standard output and error is
// appended to ClientLogPath(...) in the order it arrives (the file and its
// folders are created when missing); both streams are read at once, so neither
// can stall the client. The client's standard input is an empty pipe. Once
// the client has ended, what is left in the pipes is read for a few seconds
// more (kChildOutputGrace) and no longer: a program the client started may
// hold them open for as long as it runs, and the exit code must not wait.
//
// Raises EOSError, carrying the system's error number and text, when the
// client cannot be started or the log folder cannot be created (the client is
// then not started). When the log file cannot be opened, the client is
// started all the same with its output going to the null device, so it never
// blocks on a full pipe, and EOSError is raised without waiting for it.
std::int32_t RunApplication(const std::string& executablePath, const std::string& parameters,
                            const std::string& logFile);

}  // namespace kiv
