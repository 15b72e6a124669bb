#include "core/clientprocess.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "core/launcherconfiguration.h"
#include "core/resources.h"
#include "platform/childprocess.h"
#include "platform/fileretry.h"
#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/nativepath.h"
#include "platform/oserror.h"

namespace kiv {
namespace {

// Opens for appending, creating the file when missing; nothing is truncated.
std::unique_ptr<std::ofstream> OpenForAppend(const std::string& path, unsigned long& error) {
  errno = 0;
  auto file = std::make_unique<std::ofstream>(Utf8Path(path), std::ios::binary | std::ios::app);
  if (*file) return file;
  error = static_cast<unsigned long>(errno ? errno : EIO);
  return nullptr;
}

}  // namespace

std::string ClientLogPath(const std::string& executablePath, const std::string& logFile) {
  const size_t last = executablePath.find_last_of("\\/");
  if (last == std::string::npos) return ToNativeSlashes(logFile);
  return JoinPath(executablePath.substr(0, last), logFile);
}

std::int32_t RunApplication(const std::string& executablePath, const std::string& parameters,
                            const std::string& logFile) {
  // An empty item ("a,,b", a trailing comma, a quoted "") is no argument: the
  // client has always been given its arguments without them.
  std::vector<std::string> arguments = SplitDelimitedList(parameters);
  std::erase(arguments, std::string());

  if (logFile.empty()) {
    const std::unique_ptr<TChildProcess> child = TChildProcess::Start(executablePath, arguments, TChildOutput::Inherit);
    return child->Wait();
  }

  const std::string logPath = ClientLogPath(executablePath, logFile);
  const std::filesystem::path logFolder = Utf8Path(logPath).parent_path();
  if (!logFolder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(logFolder, error);
    if (error || !std::filesystem::is_directory(logFolder))
      RaiseOSError(MessageOf(scannotcreatelogfolder, {PathUtf8(logFolder)}),
                   static_cast<unsigned long>(error ? error.value() : ENOTDIR));
  }

  // The log is opened before the client starts: if it cannot be, the client
  // still runs (as it would have), but with nowhere to block its output.
  std::error_code ignored;
  const bool logExisted = std::filesystem::exists(Utf8Path(logPath), ignored);
  unsigned long openError = 0;
  std::unique_ptr<std::ofstream> log = OpenForAppend(logPath, openError);
  std::unique_ptr<TChildProcess> child;
  try {
    child = TChildProcess::Start(executablePath, arguments, log ? TChildOutput::Pipes : TChildOutput::Discard);
  } catch (const EOSError&) {
    if (log && !logExisted) {  // leave no empty log behind for a client that never ran
      log.reset();
      unsigned long code = 0;
      TryDeleteFile(logPath, code);
    }
    throw;
  }
  if (!log) RaiseOSError(MessageOf(scannotopenlogfile, {logPath}), openError);

  // A failed write (a full disk) loses that chunk only; the pipes are still
  // drained to their end, so the client is never held up by the log.
  child->DrainOutput([&log](const char* data, std::size_t size) {
    log->write(data, static_cast<std::streamsize>(size));
    log->flush();
    log->clear();
  });
  const std::int32_t exitCode = child->Wait();
  log.reset();
  return exitCode;
}

}  // namespace kiv
