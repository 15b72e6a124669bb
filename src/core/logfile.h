#pragma once
// A text log that administrators read: one line per event, each with its local
// time, appended and closed again at once (a crash loses nothing written, and
// the file is never held between lines). Its size is bounded: when it reaches
// the limit it becomes the one old file ("<name>.old.log") and a new one
// starts. Writing never raises: a log that cannot be written must not stop the
// program it describes. One log may be written from several threads (the
// background update writes while the client runs).

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kiv {

class TLogFile {
 public:
  static constexpr std::uintmax_t kDefaultLimit = 1024 * 1024;

  // An empty file name makes a log that writes nothing.
  explicit TLogFile(std::string fileName, std::uintmax_t limitBytes = kDefaultLimit);

  // "YYYY-MM-DD hh:mm:ss <line>" and CR LF, with every registered secret
  // replaced by "****". The folder is created when missing.
  void Write(const std::string& line);

  // A text that must never reach the file (a proxy password). Empty texts are ignored.
  void AddSecret(const std::string& secret);

  const std::string& FileName() const noexcept { return fileName_; }

 private:
  std::string fileName_;
  std::uintmax_t limitBytes_;
  std::vector<std::string> secrets_;
  std::mutex lock_;
};

// The name of the one old file: ".old" inserted before the extension of the
// last path part ("a/x.log" -> "a/x.old.log"), or appended when there is none.
std::string OldLogFileName(const std::string& fileName);

// The URL without the "user:password@" part of its authority, for logs.
std::string RedactURLCredentials(const std::string& url);

}  // namespace kiv
