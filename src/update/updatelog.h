#pragma once
// What the launcher writes to its own log about each update, so a help desk
// can answer "why didn't it update?": the list fetched or not, the counts, each
// download with its size and time, each error and the decision taken. The
// synchroniser's progress texts carry all of it; TUpdateLogObserver reads them
// as they pass, so the synchroniser needs no second channel.

#include <chrono>
#include <string>
#include <vector>

#include "core/logfile.h"

namespace kiv {

// The log's name, in the folder of the client's own log (its LogFile, or
// "log" when it has none) below the client's folder.
std::string UpdateLogFileName(const std::string& appInstallDir, const std::string& appExecutablePath,
                              const std::string& clientLogFile);

// The ignore list with the update log and its old file added when they lie in
// the client's folder: the synchroniser never deletes them as unlisted files.
std::vector<std::string> IgnoringUpdateLog(const std::vector<std::string>& ignoreFiles,
                                           const std::string& appInstallDir, const std::string& logFileName);

class TUpdateLogObserver {
 public:
  // The log is borrowed.
  explicit TUpdateLogObserver(TLogFile& log) : log_(log) {}

  // One progress text of the synchroniser.
  void Progress(const std::string& taskText);

 private:
  TLogFile& log_;
  std::string downloading_;
  std::string size_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace kiv
