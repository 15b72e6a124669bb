/*
 * Turns the synchroniser's progress texts into update-log lines and places that log beside the
 * client's own log. The observer keeps state between calls: a download or patch start records the
 * name and a start time, a "Concluido - " text the size, and the matching finish writes one line
 * with both. Count and phase texts get their Portuguese prefix, errors pass unchanged, and other
 * texts are dropped.
 */
#include "update/updatelog.h"

#include <cstdio>

#include "core/clientprocess.h"
#include "core/resources.h"
#include "platform/filewalk.h"
#include "platform/paths.h"

namespace kiv {
namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string UpdateLogFileName(const std::string& appInstallDir, const std::string& appExecutablePath,
                              const std::string& clientLogFile) {
  const std::string client = JoinPath(appInstallDir, appExecutablePath);
  // Without a client log file the placeholder "log/x.log" stands in, so that ExtractFilePath keeps
  // only its folder, "log".
  return ExtractFilePath(ClientLogPath(client, clientLogFile.empty() ? "log/x.log" : clientLogFile)) +
         "kiv-launcher-updates.log";
}

std::vector<std::string> IgnoringUpdateLog(const std::vector<std::string>& ignoreFiles,
                                           const std::string& appInstallDir, const std::string& logFileName) {
  std::vector<std::string> list = ignoreFiles;
  const std::string relative = RelativeBelow(appInstallDir, logFileName);
  // Empty when the log lies outside the client's folder; the list is then returned unchanged.
  if (!relative.empty()) {
    list.push_back(relative);
    list.push_back(RelativeBelow(appInstallDir, OldLogFileName(logFileName)));
  }
  return list;
}

void TUpdateLogObserver::Progress(const std::string& taskText) {
  using std::chrono::steady_clock;
  if (taskText.empty()) return;
  if (StartsWith(taskText, sdownloadingfile)) {
    downloading_ = taskText.substr(std::string(sdownloadingfile).size());
    size_.clear();
    started_ = steady_clock::now();
  } else if (StartsWith(taskText, "Concluido - ")) {
    // 12 is the length of "Concluido - "; the rest is the byte count shown in the next download
    // line.
    size_ = taskText.substr(12);
  } else if (StartsWith(taskText, sfiledownloaded)) {
    const std::string name = taskText.substr(std::string(sfiledownloaded).size());
    const double seconds = std::chrono::duration<double>(steady_clock::now() - started_).count();
    char time[32];
    // A finish for a file other than the one being timed logs 0.00 s rather than the time of
    // another download.
    std::snprintf(time, sizeof time, "%.2f s", name == downloading_ ? seconds : 0.0);
    log_.Write("Baixado: " + name + " (" + (size_.empty() ? "?" : size_) + " bytes, " + time + ")");
    downloading_.clear();
  } else if (StartsWith(taskText, spatchingfile)) {
    downloading_ = taskText.substr(std::string(spatchingfile).size());
    started_ = steady_clock::now();
  } else if (StartsWith(taskText, sfilepatched)) {
    // "<name> (<n> bytes de patch)"
    const std::string rest = taskText.substr(std::string(sfilepatched).size());
    const double seconds = std::chrono::duration<double>(steady_clock::now() - started_).count();
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", rest.compare(0, downloading_.size(), downloading_) == 0 ? seconds : 0.0);
    // Splits at the last " (": for "a.dll (300 bytes de patch)" open is 5, giving "a.dll" then "
    // (300 bytes de patch, 0.42 s)"; without one, only the time is bracketed.
    const std::size_t open = rest.rfind(" (");
    log_.Write("Atualizado por patch: " + rest.substr(0, open) +
               (open == std::string::npos ? " (" + std::string(time) + ")"
                                          : rest.substr(open, rest.size() - open - 1) + ", " + time + ")"));
    downloading_.clear();
  } else if (StartsWith(taskText, "Erro - ")) {
    log_.Write(taskText);
  } else {
    // The window's line in the user's language; the log's in Portuguese.
    for (const char* const* message :
         {&spatchnotused, &spatchindexnotused, &spublishedsizesnotused, &sfilestoheld, &sfilestoinstantaneousupgrade,
          &sfilestodownload, &sfilestodelete, &sloadingversionfiles, &sdownloadingversionfiles}) {
      // The first message whose text prefixes the line wins; texts matching none are not logged.
      if (StartsWith(taskText, *message)) {
        log_.Write(PortugueseText(*message) + taskText.substr(std::string(*message).size()));
        break;
      }
    }
  }
}

}  // namespace kiv
