/*
 * Appends timestamped lines to a size-bounded log file under one mutex, and offers two string
 * helpers. Write masks every registered secret, creates the folder, moves a file that has reached
 * the limit to the name OldLogFileName gives, then opens, appends to and closes the file.
 * AddSecret takes the same lock, so a secret added on one thread is masked in every line written
 * after it on any thread.
 */
#include "core/logfile.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/fileops.h"
#include "platform/fspath.h"
#include "platform/paths.h"

namespace kiv {
namespace {

std::string Timestamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // Only under the log's lock: the shared buffer of localtime is safe here.
  const std::tm local = *std::localtime(&now);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

std::string OldLogFileName(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("\\/");
  const size_t dot = fileName.rfind('.');
  // A dot in a folder name, or a leading dot of the last part, is no extension: "a.b/x" gives
  // "a.b/x.old" and ".log" gives ".log.old".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return fileName + ".old";
  return fileName.substr(0, dot) + ".old" + fileName.substr(dot);
}

std::string RedactURLCredentials(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t end = url.find_first_of("/?#", start);
  const size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end);
  if (at == std::string::npos || at < start) return url;
  return url.substr(0, start) + url.substr(at + 1);
}

TLogFile::TLogFile(std::string fileName, std::uintmax_t limitBytes)
    : fileName_(std::move(fileName)), limitBytes_(limitBytes) {}

void TLogFile::AddSecret(const std::string& secret) {
  const std::lock_guard<std::mutex> guard(lock_);
  if (!secret.empty()) secrets_.push_back(secret);
}

void TLogFile::Write(const std::string& line) {
  if (fileName_.empty()) return;
  const std::lock_guard<std::mutex> guard(lock_);
  std::string text = line;
  for (const std::string& secret : secrets_) {
    // Searching on after the inserted "****" keeps the mask itself from matching again; a secret
    // "*" would otherwise be found forever.
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 4))
      text.replace(at, secret.size(), "****");
  }
  const std::filesystem::path path = Utf8Path(fileName_);
  std::error_code error;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // A missing file sets error and is not moved; the append below then creates it.
  if (!error && size >= limitBytes_) {
    try {
      MoveFileReplacing(fileName_, OldLogFileName(fileName_));
    } catch (...) {
      // Still too big: better one long file than a lost line.
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << Timestamp() << ' ' << text << "\r\n";
}

}  // namespace kiv
